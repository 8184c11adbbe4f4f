// DIR output captured on DOS 2 to 6 and Windows 9x, read back into disks. A disk starts at its
// volume line (or at a directory line outside a disk) and ends at its "bytes free" figure;
// entry lines of every era are read by their fields, numbers with or without thousands
// separators. Byte 26 (the end mark of a file joined by COPY /B) ends a line. Every other
// line is reported with its line number and text as it stands (escaped when it is shown).
#include "katuva/import.h"

#include <cctype>
#include <cstring>
#include <sstream>

#include "host/io.h"
#include "katuva/error.h"
#include "katuva/names.h"
#include "katuva/options.h"
#include "katuva/output.h"

namespace katuva {

namespace {

// One line of the capture and where it stands.
struct Line {
  std::string text;  // without its line end and trailing blanks
  std::size_t number;
};

// Where the reader is in the capture.
enum class Phase { Outside, Heading, Entries, Closed };

// The run state of one capture.
struct ImportState {
  std::string fileName;                // for messages
  std::vector<std::string>* warnings;  // where reports go
  std::vector<Disk> disks;             // disks read so far, the last one open unless Closed
  Phase phase = Phase::Outside;        // what the last line belonged to
  bool directorySeen = false;          // the open disk's "Directory of" line was read
  bool freeSeen = false;               // its "bytes free" figure was read
  long long fileCount = -1;            // its file count line, -1 when none
  long long dirCount = -1;             // its "dir(s)" count (Windows 95), -1 when none
  long long usedFigure = -1;           // the bytes its count line gives, -1 when none
  std::size_t dotEntries = 0;          // "." and ".." entries, counted by DIR, not listed
};

// The lines of the capture: ends LF, CR LF, CR, and byte 26 (which starts no new line number).
std::vector<Line> captureLines(const std::string& text) {
  std::vector<Line> lines;
  std::string current;
  std::size_t number = 1, startNumber = 1;
  auto finish = [&] {
    std::size_t end = current.find_last_not_of(" \t");
    current.erase(end == std::string::npos ? 0 : end + 1);
    lines.push_back({current, startNumber});
    current.clear();
    startNumber = number;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++number;
      finish();
    } else if (c == '\x1a') {
      finish();
    } else {
      current += c;
    }
  }
  if (!current.empty()) finish();
  return lines;
}

// The blank-separated words of `text`.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// A DIR number: digits, optionally in groups of three split by "," or "." (one kind per
// number). False when it is not one or too large.
bool readNumber(const std::string& text, long long& value) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char separator = 0;
  std::size_t group = 0;
  value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ',' || c == '.') {
      if ((separator != 0 && c != separator) || (separator != 0 && group != 3) ||
          (separator == 0 && group > 3) || i + 1 == text.size())
        return false;
      separator = c;
      group = 0;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    if (value > (9223372036854775807LL - 9) / 10) return false;
    value = value * 10 + (c - '0');
    ++group;
  }
  return separator == 0 || group == 3;
}

// A small all-digit field of `min`-`max` digits.
bool readField(const std::string& text, std::size_t min, std::size_t max, int& value) {
  if (text.size() < min || text.size() > max) return false;
  value = 0;
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// "mm-dd-yy" (also with "/" or "." and four-digit years) into the stamp's date.
bool readDate(const std::string& text, Stamp& stamp) {
  std::size_t first = text.find_first_of("-/.");
  if (first == std::string::npos) return false;
  std::size_t second = text.find(text[first], first + 1);
  if (second == std::string::npos) return false;
  int month = 0, day = 0, year = 0;
  if (!readField(text.substr(0, first), 1, 2, month) ||
      !readField(text.substr(first + 1, second - first - 1), 1, 2, day) ||
      !readField(text.substr(second + 1), 2, 4, year) || text.size() - second - 1 == 3)
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (text.size() - second - 1 == 2) year += year < 80 ? 2000 : 1900;
  stamp.year = year;
  stamp.month = month;
  stamp.day = day;
  return true;
}

// "h:mm" with "a" or "p" (also "am", "pm") or on the 24-hour clock into the stamp's time.
bool readTime(std::string text, Stamp& stamp) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  char half = 0;
  if (text.size() > 2 && text.substr(text.size() - 2) == "am") text.resize(text.size() - 1);
  if (text.size() > 2 && text.substr(text.size() - 2) == "pm") text.resize(text.size() - 1);
  if (!text.empty() && (text.back() == 'a' || text.back() == 'p')) {
    half = text.back();
    text.pop_back();
  }
  std::size_t colon = text.find(':');
  int hour = 0, minute = 0;
  if (colon == std::string::npos || !readField(text.substr(0, colon), 1, 2, hour) ||
      !readField(text.substr(colon + 1), 2, 2, minute) || minute > 59)
    return false;
  if (half != 0) {
    if (hour < 1 || hour > 12) return false;
    hour = hour % 12 + (half == 'p' ? 12 : 0);
  } else if (hour > 23) {
    return false;
  }
  stamp.hour = hour;
  stamp.minute = minute;
  return true;
}

// A name or extension field: printable characters only, "," and '"' (which the analysers would
// misread) as "_". False when the field holds a blank or a control byte.
bool readNameField(const std::string& field, std::string& out) {
  std::size_t end = field.find_last_not_of(' ');
  out.clear();
  for (std::size_t i = 0; end != std::string::npos && i <= end; ++i) {
    unsigned char c = field[i];
    if (c <= 0x20 || c >= 0x7F) return false;
    out += (c == ',' || c == '"') ? '_' : static_cast<char>(std::toupper(c));
  }
  return true;
}

// An entry line: name in columns 1-8, extension in 10-12, then the size or <DIR>, the date, the
// time and (Windows 95) the long name.
bool readEntry(const std::string& line, Entry& entry) {
  if (line.size() < 13 || line[0] == ' ' || line[8] != ' ') return false;
  if (!readNameField(line.substr(0, 8), entry.name) || entry.name.empty()) return false;
  if (!readNameField(line.substr(9, 3), entry.ext)) return false;
  std::vector<std::string> fields = words(line.substr(12));
  if (fields.size() < 3) return false;
  long long size = 0;
  entry.folder = fields[0] == "<DIR>";
  if (!entry.folder && !readNumber(fields[0], size)) return false;
  entry.size = static_cast<std::uint64_t>(size);
  return readDate(fields[1], entry.stamp) && readTime(fields[2], entry.stamp);
}

// True when `word` is `expected`, either case.
bool sameWord(const std::string& word, const std::string& expected) {
  if (word.size() != expected.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(word[i])) != expected[i]) return false;
  }
  return true;
}

// A report on the capture, naming its line.
void report(ImportState& st, const Line& line, const std::string& what) {
  st.warnings->push_back(st.fileName + ":" + std::to_string(line.number) + ": " + what);
}

// Checks the figures of the disk just finished against its entries.
void finishDisk(ImportState& st, const Line& at) {
  if (st.disks.empty() || st.phase == Phase::Outside || st.phase == Phase::Closed) return;
  Disk& disk = st.disks.back();
  if (!st.freeSeen) {
    report(st, at, "the disk before this line has no \"bytes free\" figure; 0 bytes free written");
  }
  std::size_t folders = st.dotEntries, files = 0;
  std::uint64_t used = 0;
  for (const Entry& entry : disk.entries) {
    folders += entry.folder;
    files += !entry.folder;
    used += entry.size;
  }
  const std::string before = "the disk before this line lists ";
  const long long fileCount = static_cast<long long>(files);
  const long long folderCount = static_cast<long long>(folders);
  if (st.dirCount >= 0 &&
      ((st.fileCount >= 0 && st.fileCount != fileCount) || st.dirCount != folderCount)) {
    // Windows 95 counts files and folders ("." and ".." among them) on lines of their own
    report(st, at,
           before + std::to_string(files) + " files and " + std::to_string(folders) +
               " folders but its count lines say " + std::to_string(st.fileCount) + " and " +
               std::to_string(st.dirCount));
  } else if (st.dirCount < 0 && st.fileCount >= 0 && st.fileCount != fileCount + folderCount) {
    report(st, at,
           before + std::to_string(files + folders) + " entries but its count line says " +
               std::to_string(st.fileCount));
  }
  if (st.usedFigure >= 0 && st.usedFigure != static_cast<long long>(used)) {
    report(st, at,
           "the disk before this line lists " + std::to_string(used) +
               " bytes in files but its count line says " + std::to_string(st.usedFigure));
  }
  st.phase = Phase::Closed;
}

// Starts a new disk at `line`.
void openDisk(ImportState& st, const Line& line, const std::string& label) {
  finishDisk(st, line);
  Disk disk;
  disk.source = st.fileName + ":" + std::to_string(line.number);
  disk.label = label;
  st.disks.push_back(disk);
  st.phase = Phase::Heading;
  st.directorySeen = st.freeSeen = false;
  st.fileCount = st.dirCount = st.usedFigure = -1;
  st.dotEntries = 0;
}

// The volume line: " Volume in drive A is LABEL" or "... has no label".
bool volumeLine(ImportState& st, const Line& line, const std::string& trimmed) {
  const std::string start = "Volume in drive ";
  if (trimmed.rfind(start, 0) != 0 || trimmed.size() < start.size() + 2) return false;
  std::string rest = trimmed.substr(start.size() + 1);
  if (rest == " has no label") {
    openDisk(st, line, "");
  } else if (rest.rfind(" is ", 0) == 0) {
    openDisk(st, line, labelFromName(rest.substr(4)));
  } else {
    return false;
  }
  return true;
}

// The summary lines: "N File(s) [X bytes [free]]", "N dir(s) X bytes free", "X bytes free".
bool summaryLine(ImportState& st, const std::string& trimmed) {
  if (st.phase != Phase::Heading && st.phase != Phase::Entries) return false;
  std::vector<std::string> w = words(trimmed);
  long long first = 0, second = 0;
  if (w.empty() || !readNumber(w[0], first)) return false;
  bool freeLine = w.size() >= 3 && sameWord(w[w.size() - 2], "bytes") && sameWord(w.back(), "free");
  if (w.size() == 3 && freeLine) {
    st.disks.back().freeBytes = static_cast<std::uint64_t>(first);
    st.freeSeen = true;
    return true;
  }
  bool files = w.size() >= 2 && sameWord(w[1], "file(s)");
  bool dirs = w.size() >= 2 && sameWord(w[1], "dir(s)");
  if (!files && !dirs) return false;
  if (w.size() == 2 && files) {
    st.fileCount = first;
  } else if (w.size() == 4 && files && sameWord(w[3], "bytes") && readNumber(w[2], second)) {
    st.fileCount = first;
    st.usedFigure = second;
  } else if (w.size() == 5 && freeLine && readNumber(w[2], second)) {
    (files ? st.fileCount : st.dirCount) = first;
    st.disks.back().freeBytes = static_cast<std::uint64_t>(second);
    st.freeSeen = true;
  } else {
    return false;
  }
  st.phase = Phase::Entries;
  return true;
}

// One line of the capture; false when it belongs nowhere.
bool placeLine(ImportState& st, const Line& line) {
  std::size_t first = line.text.find_first_not_of(' ');
  if (first == std::string::npos) return true;
  std::string trimmed = line.text.substr(first);
  if (volumeLine(st, line, trimmed)) return true;
  if (trimmed.rfind("Volume Serial Number is ", 0) == 0) return st.phase == Phase::Heading;
  if (trimmed.rfind("Directory of ", 0) == 0) {
    if (st.phase != Phase::Heading || st.directorySeen) {
      std::string label = st.phase == Phase::Heading ? st.disks.back().label : "";
      openDisk(st, line, label);
    }
    st.directorySeen = true;
    return true;
  }
  bool inList = st.phase == Phase::Heading || st.phase == Phase::Entries;
  Entry entry;
  if (inList && st.fileCount < 0 && readEntry(line.text, entry)) {
    if (entry.name == "." || entry.name == "..") {
      ++st.dotEntries;
    } else {
      st.disks.back().entries.push_back(entry);
    }
    st.phase = Phase::Entries;
    return true;
  }
  if (summaryLine(st, trimmed)) {
    if (st.freeSeen) finishDisk(st, line);
    return true;
  }
  return inList && trimmed == "File not found";
}

}  // namespace

std::vector<Disk> importCapture(const std::string& text, const std::string& fileName,
                                std::vector<std::string>& warnings) {
  ImportState st;
  st.fileName = fileName;
  st.warnings = &warnings;
  std::vector<Line> lines = captureLines(text);
  for (const Line& line : lines) {
    if (!placeLine(st, line)) report(st, line, "not a line of a listing: " + line.text);
  }
  finishDisk(st, Line{"", lines.empty() ? 1 : lines.back().number + 1});
  if (st.disks.empty()) warnings.push_back(fileName + ": no DIR listing found");
  return st.disks;
}

std::vector<Disk> importFile(const std::string& path, std::vector<std::string>& warnings) {
  if (path == kStandardStream) return importCapture(fileContent(path), shownName(path), warnings);
  host::WholeFile file = host::readWholeFile(path);
  if (file.outcome == host::ReadOutcome::NotRegular) {
    throw Error(path + ": not a file of DIR output");
  }
  if (file.outcome != host::ReadOutcome::Read) {
    throw Error(path + ": cannot be read (" + std::strerror(file.error) + ")");
  }
  return importCapture(file.bytes, path, warnings);
}

}  // namespace katuva
