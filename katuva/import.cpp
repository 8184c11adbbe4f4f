// DIR output captured on DOS 2 to 6 and Windows 9x, read back into disks. A disk starts at its
// volume line (or at a directory line outside a disk) and ends at its "bytes free" figure;
// entry lines of every era are read by their fields, numbers with or without thousands
// separators, names and labels with the bytes they have (the code page of the machine that ran
// DIR). DIR /S output is one disk per volume: each "Directory of" a folder below the disk's first
// one adds that folder's entries to the disk, and the last "bytes free" figure is the disk's.
// DIR /W output, which has no sizes, is refused. Byte 26 (the end mark of a file joined by COPY
// /B) ends a line. Every other line is reported with its line number and at most 80 characters
// of its text (escaped when it is shown).
//
// The capture is read as a stream, a chunk at a time, so memory stays flat whatever its size: a
// line keeps at most kKeptBytes bytes (no line of DIR output is longer) and its length.
#include "katuva/import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <sstream>

#include "host/io.h"
#include "katuva/error.h"
#include "katuva/input.h"
#include "katuva/names.h"
#include "katuva/options.h"

namespace katuva {

namespace {

// The bytes kept of a line: more than any line of DIR output (a long name of Windows 95 is 255).
constexpr std::size_t kKeptBytes = 1024;

// One line of the capture and where it stands.
struct Line {
  std::string text;        // without its line end and trailing blanks, at most kKeptBytes
  std::size_t length = 0;  // its length before it was cut
  std::size_t number = 0;  // 1-based
};

// Where the reader is in the capture.
enum class Phase { Outside, Heading, Entries, Closed };

// The count lines of one folder's listing and what its entry lines add up to.
struct Section {
  std::string parent;         // the folder, "" for the disk's first ("DOCS\\SUB" below it)
  std::size_t files = 0;      // entries that are files
  std::size_t folders = 0;    // entries that are folders, "." and ".." among them
  std::uint64_t used = 0;     // bytes of the files
  long long fileCount = -1;   // its file count line, -1 when none
  long long dirCount = -1;    // its "dir(s)" count (Windows 95), -1 when none
  long long usedFigure = -1;  // the bytes its count line gives, -1 when none
};

// The run state of one capture.
struct ImportState {
  std::string fileName;                // for messages
  std::vector<std::string>* warnings;  // where reports go
  std::vector<Disk> disks;             // disks read so far, the last one open unless Closed
  Phase phase = Phase::Outside;        // what the last line belonged to
  bool directorySeen = false;          // the open disk's "Directory of" line was read
  bool freeSeen = false;               // its "bytes free" figure was read
  std::string rootPath;                // the path of its first "Directory of" line
  Section section;                     // the folder being listed
  Section totals;                      // the disk's "Total files listed" lines (DIR /S)
  bool inTotals = false;               // those lines are being read
  Section whole;                       // the sums of all of the disk's folders
  std::size_t wideLine = 0;            // the first line of DIR /W output, 0 when none
};

// `text` as a report quotes it: at most 80 characters, then how long it is.
std::string quoted(const Line& line) {
  if (line.length <= 80) return line.text;
  return line.text.substr(0, 80) + "... (" + std::to_string(line.length) + " characters)";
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

// A name or extension field as its bytes stand, ASCII letters in upper case. False when the
// field holds a blank or a control byte, which no DIR shows in a name.
bool readNameField(const std::string& field, std::string& out) {
  std::size_t end = field.find_last_not_of(' ');
  out.clear();
  for (std::size_t i = 0; end != std::string::npos && i <= end; ++i) {
    unsigned char c = field[i];
    if (c <= 0x20 || c == 0x7F) return false;
    out += c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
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

// True when `word` is a DOS name part of 1 to `most` characters as DIR shows it (upper case).
bool namePart(const std::string& word, std::size_t most) {
  if (word.empty() || word.size() > most) return false;
  for (unsigned char c : word) {
    if (!(std::isupper(c) || std::isdigit(c) || c >= 0x80 ||
          std::strchr("!#$%&'()-@^_`{}~", c) != nullptr)) {
      return false;
    }
  }
  return true;
}

// True when `word` is a name as DIR /W shows it: "NAME.EXT", "NAME" or "[FOLDER]".
bool wideName(const std::string& word, bool& marked) {
  if (word.size() > 2 && word.front() == '[' && word.back() == ']') {
    marked = true;
    return namePart(word.substr(1, word.size() - 2), 8);
  }
  const std::size_t dot = word.find('.');
  if (dot == std::string::npos) return namePart(word, 8);
  marked = true;
  return namePart(word.substr(0, dot), 8) && namePart(word.substr(dot + 1), 3);
}

// A report on the capture, naming its line.
void report(ImportState& st, std::size_t line, const std::string& what) {
  st.warnings->push_back(st.fileName + ":" + std::to_string(line) + ": " + what);
}

// Checks the count lines of `counts` against the entries `listed` adds up to; `what` names the
// disk or folder in the report.
void checkCounts(ImportState& st, std::size_t at, const std::string& what, const Section& counts,
                 const Section& listed) {
  const std::string before = what + " before this line lists ";
  const long long files = static_cast<long long>(listed.files);
  const long long folders = static_cast<long long>(listed.folders);
  if (counts.dirCount >= 0 &&
      ((counts.fileCount >= 0 && counts.fileCount != files) || counts.dirCount != folders)) {
    // Windows 95 counts files and folders ("." and ".." among them) on lines of their own
    report(st, at,
           before + std::to_string(files) + " files and " + std::to_string(folders) +
               " folders but its count lines say " + std::to_string(counts.fileCount) + " and " +
               std::to_string(counts.dirCount));
  } else if (counts.dirCount < 0 && counts.fileCount >= 0 && counts.fileCount != files + folders &&
             (folders == 0 || counts.fileCount != files)) {
    // DOS counts the folders among the files; Windows 95 lists files alone when no dir(s)
    // line follows (the folders of DIR /S come in its totals)
    report(st, at,
           before + std::to_string(files + folders) + " entries but its count line says " +
               std::to_string(counts.fileCount));
  }
  if (counts.usedFigure >= 0 && counts.usedFigure != static_cast<long long>(listed.used)) {
    report(st, at,
           before + std::to_string(listed.used) + " bytes in files but its count line says " +
               std::to_string(counts.usedFigure));
  }
}

// Ends the folder being listed: its counts checked, its figures added to the disk's.
void finishSection(ImportState& st, std::size_t at) {
  if (!st.inTotals) {
    const std::string what =
        st.section.parent.empty() ? "the disk" : "the folder " + st.section.parent;
    checkCounts(st, at, what, st.section, st.section);
  }
  st.whole.files += st.section.files;
  st.whole.folders += st.section.folders;
  st.whole.used += st.section.used;
  st.section = Section{};
}

// Checks the figures of the disk just finished against its entries.
void finishDisk(ImportState& st, std::size_t at) {
  if (st.disks.empty() || st.phase == Phase::Outside || st.phase == Phase::Closed) return;
  finishSection(st, at);
  if (!st.freeSeen) {
    report(st, at, "the disk before this line has no \"bytes free\" figure; 0 bytes free written");
  }
  if (st.inTotals) checkCounts(st, at, "the disk", st.totals, st.whole);
  st.phase = Phase::Closed;
}

// Starts a new disk at `line`.
void openDisk(ImportState& st, const Line& line, const std::string& label) {
  finishDisk(st, line.number);
  Disk disk;
  disk.source = st.fileName + ":" + std::to_string(line.number);
  disk.label = label;
  st.disks.push_back(disk);
  st.phase = Phase::Heading;
  st.directorySeen = st.freeSeen = st.inTotals = false;
  st.rootPath.clear();
  st.section = st.totals = st.whole = Section{};
}

// The volume line: " Volume in drive A is LABEL" (the label's bytes as they are) or "... has no
// label".
bool volumeLine(ImportState& st, const Line& line, const std::string& trimmed) {
  const std::string start = "Volume in drive ";
  if (trimmed.rfind(start, 0) != 0 || trimmed.size() < start.size() + 2) return false;
  std::string rest = trimmed.substr(start.size() + 1);
  if (rest == " has no label") {
    openDisk(st, line, "");
  } else if (rest.rfind(" is ", 0) == 0) {
    openDisk(st, line, std::string(host::trimmed(rest.substr(4))));
  } else {
    return false;
  }
  return true;
}

// The folder of `path` below the disk's first folder `root` ("A:\DOCS\SUB" below "A:\" is
// "DOCS\SUB"), or nothing when it is not below it.
std::optional<std::string> folderBelow(const std::string& root, const std::string& path) {
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  std::string base = upper(root), full = upper(path);
  if (base.empty() || full.size() <= base.size() || full.compare(0, base.size(), base) != 0) {
    return std::nullopt;
  }
  std::size_t from = base.size();
  if (base.back() != '\\') {
    if (full[from] != '\\') return std::nullopt;
    ++from;
  }
  return from < path.size() ? std::optional<std::string>(path.substr(from)) : std::nullopt;
}

// A "Directory of" line: the first one of a disk, a folder below it (DIR /S: the same disk,
// reopened when its free figure came already), or the start of a disk without a volume line.
void directoryLine(ImportState& st, const Line& line, const std::string& path) {
  std::optional<std::string> below;
  if (!st.disks.empty() && st.phase != Phase::Outside && st.directorySeen) {
    below = folderBelow(st.rootPath, path);
  }
  if (below) {
    if (st.phase == Phase::Closed) {
      st.phase = Phase::Entries;  // DIR /S gave this folder after a "bytes free" line
      st.freeSeen = false;
      st.section = Section{};
    } else {
      finishSection(st, line.number);
    }
    st.section.parent = *below;
    st.inTotals = false;
    return;
  }
  if (st.phase != Phase::Heading || st.directorySeen) {
    std::string label = st.phase == Phase::Heading ? st.disks.back().label : "";
    openDisk(st, line, label);
  }
  st.directorySeen = true;
  st.rootPath = path;
}

// The summary lines: "N File(s) [X bytes [free]]", "N dir(s) X bytes free", "X bytes free".
bool summaryLine(ImportState& st, const std::string& trimmed) {
  if (st.phase != Phase::Heading && st.phase != Phase::Entries) return false;
  std::vector<std::string> w = words(trimmed);
  long long first = 0, second = 0;
  if (w.empty() || !readNumber(w[0], first)) return false;
  Section& counts = st.inTotals ? st.totals : st.section;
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
    counts.fileCount = first;
  } else if (w.size() == 4 && files && sameWord(w[3], "bytes") && readNumber(w[2], second)) {
    counts.fileCount = first;
    counts.usedFigure = second;
  } else if (w.size() == 5 && freeLine && readNumber(w[2], second)) {
    (files ? counts.fileCount : counts.dirCount) = first;
    st.disks.back().freeBytes = static_cast<std::uint64_t>(second);
    st.freeSeen = true;
  } else {
    return false;
  }
  st.phase = Phase::Entries;
  return true;
}

// True when a line of an open disk is DIR /W output: names side by side, no sizes ("NAME.EXT"
// and "[FOLDER]" from DOS 5 on, "NAME     EXT" before).
bool wideLine(const std::string& trimmed) {
  // a time's colon, <DIR>, a lower-case letter: no line of DIR /W holds one (looked up first,
  // as --check asks this of every line of a listing)
  static const std::array<bool, 256> kNever = [] {
    std::array<bool, 256> never{};
    for (int c = 0; c < 256; ++c) {
      never[static_cast<std::size_t>(c)] =
          c < 0x20 || std::islower(c) || std::strchr(":<>,;=+\"/\\|?*", c) != nullptr;
    }
    return never;
  }();
  for (unsigned char c : trimmed) {
    if (kNever[c]) return false;
  }
  std::vector<std::string> w = words(trimmed);
  bool marked = false;
  for (const std::string& word : w) {
    // a size or a date (an entry line without its time) is no name DIR /W shows
    if (word.find_first_not_of("0123456789-/.,") == std::string::npos) return false;
    if (!wideName(word, marked)) return false;
  }
  return !w.empty() && (w.size() >= 2 || marked);
}

// One line of the capture; false when it belongs nowhere.
bool placeLine(ImportState& st, const Line& line) {
  std::size_t first = line.text.find_first_not_of(' ');
  if (first == std::string::npos) return true;
  std::string trimmed = line.text.substr(first);
  if (volumeLine(st, line, trimmed)) return true;
  if (trimmed.rfind("Volume Serial Number is ", 0) == 0) return st.phase == Phase::Heading;
  if (trimmed.rfind("Directory of ", 0) == 0) {
    directoryLine(st, line, std::string(host::trimmed(trimmed.substr(13))));
    return true;
  }
  bool inList = st.phase == Phase::Heading || st.phase == Phase::Entries;
  Entry entry;
  if (inList && st.section.fileCount < 0 && !st.inTotals && readEntry(line.text, entry)) {
    if (entry.name == "." || entry.name == "..") {
      ++st.section.folders;
    } else {
      entry.parent = st.section.parent;
      (entry.folder ? st.section.folders : st.section.files) += 1;
      st.section.used += entry.size;
      st.disks.back().entries.push_back(entry);
    }
    st.phase = Phase::Entries;
    return true;
  }
  if (inList && sameWord(trimmed, "total files listed:")) {
    finishSection(st, line.number);
    st.inTotals = true;
    return true;
  }
  if (summaryLine(st, trimmed)) {
    if (st.freeSeen) finishDisk(st, line.number);
    return true;
  }
  if (inList && trimmed == "File not found") return true;
  // DIR /W output has no entry lines: names after entries (a capture cut in a line) are a line
  // of no listing, not the sign of DIR /W
  const bool hasEntries = st.section.files + st.section.folders > 0;
  if (inList && st.wideLine == 0 && !hasEntries && wideLine(trimmed)) st.wideLine = line.number;
  return inList && st.wideLine != 0;
}

// Cuts a capture fed a chunk at a time into lines.
class LineSplitter {
 public:
  // Feeds `bytes` in; `take` gets each line completed.
  template <class Take>
  void feed(std::string_view bytes, Take take) {
    // where the next CR, LF and byte 26 are, each found again only once passed
    std::size_t next[3] = {0, 0, 0};
    bool found[3] = {false, false, false};
    const char ends[3] = {'\r', '\n', '\x1a'};
    auto lineEnd = [&](std::size_t from) {
      std::size_t end = bytes.size();
      for (int k = 0; k < 3; ++k) {
        if (!found[k] || next[k] < from) {
          const void* hit = std::memchr(bytes.data() + from, ends[k], bytes.size() - from);
          next[k] = hit == nullptr
                        ? bytes.size()
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
          found[k] = true;
        }
        end = std::min(end, next[k]);
      }
      return end;
    };
    for (std::size_t at = 0; at < bytes.size();) {
      const char c = bytes[at];
      if (pendingCr_) {  // a CR ended the last line: a LF right after it belongs to it
        pendingCr_ = false;
        if (c == '\n') {
          ++at;
          continue;
        }
      }
      if (c == '\r' || c == '\n') {
        ++number_;
        finish(take);
        pendingCr_ = c == '\r';
        ++at;
        continue;
      }
      if (c == '\x1a') {  // ends a line, starts no new line number
        finish(take);
        ++at;
        continue;
      }
      const std::size_t end = lineEnd(at);
      const std::size_t count = end - at;
      if (current_.text.size() < kKeptBytes) {
        current_.text.append(bytes.substr(at, std::min(count, kKeptBytes - current_.text.size())));
      }
      current_.length += count;
      at = end;
    }
  }
  // The last line when the capture does not end with a line end.
  template <class Take>
  void end(Take take) {
    if (current_.length > 0) finish(take);
  }
  std::size_t nextNumber() const { return startNumber_; }

 private:
  template <class Take>
  void finish(Take take) {
    std::size_t last = current_.text.find_last_not_of(" \t");
    const std::size_t trailing = current_.text.size() - (last == std::string::npos ? 0 : last + 1);
    current_.text.erase(last == std::string::npos ? 0 : last + 1);
    if (current_.length == current_.text.size() + trailing) current_.length -= trailing;
    current_.number = startNumber_;
    take(current_);
    current_ = Line{};
    startNumber_ = number_;
  }

  Line current_;                 // the line being read
  std::size_t number_ = 1;       // the line number of the next byte
  std::size_t startNumber_ = 1;  // the number of the line being read
  bool pendingCr_ = false;       // the last byte was a CR
};

// Reads a whole capture from `next` (which gives a chunk, an empty one at the end) into disks.
template <class Next>
std::vector<Disk> readCapture(Next next, const std::string& fileName,
                              std::vector<std::string>& warnings) {
  ImportState st;
  st.fileName = fileName;
  st.warnings = &warnings;
  LineSplitter lines;
  auto take = [&](const Line& line) {
    if (!placeLine(st, line)) report(st, line.number, "not a line of a listing: " + quoted(line));
  };
  for (std::string_view chunk; !(chunk = next()).empty();) lines.feed(chunk, take);
  lines.end(take);
  finishDisk(st, lines.nextNumber());
  if (st.wideLine != 0) {
    throw Error(fileName + ":" + std::to_string(st.wideLine) +
                ": DIR /W output: it shows names without sizes, dates or times; capture the "
                "listing with DIR alone (or DIR /S)");
  }
  if (st.disks.empty()) {
    throw Error(fileName +
                ": no DIR listing found (no \" Volume in drive\" or \" Directory of\" line)");
  }
  return st.disks;
}

}  // namespace

bool looksLikeWideDir(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first != std::string::npos && wideLine(line.substr(first));
}

std::vector<Disk> importCapture(const std::string& text, const std::string& fileName,
                                std::vector<std::string>& warnings) {
  bool given = false;
  return readCapture(
      [&]() {
        const std::string_view chunk = given ? std::string_view() : std::string_view(text);
        given = true;
        return chunk;
      },
      fileName, warnings);
}

std::vector<Disk> importFile(const std::string& path, std::vector<std::string>& warnings) {
  Input input(path, "a file of DIR output");
  return readCapture([&]() { return input.next(); }, input.name(), warnings);
}

}  // namespace katuva
