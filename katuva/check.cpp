// katuva --check: reads a listing file the way the analysers' reader does (line ends, the byte
// that ends a text file, items cut at commas, quotes and 255 characters, disks of at most 512
// lines closed by their summary line) and reports, disk by disk, what they would misread.
#include "katuva/check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "dostext/listing_rules.h"
#include "dostext/reader.h"
#include "host/escape.h"
#include "katuva/error.h"
#include "katuva/output.h"

namespace katuva {

namespace {

using dostext::kEndOfFile;
using dostext::kMaxLine;

// The listing as the reader walks it, item by item, with the line each item starts on.
struct Cursor {
  dostext::TextBytes bytes;  // the whole file and the read position
  dostext::ReadState state;  // its line ends (CR when it holds one) and the line of the next byte
};

bool atEnd(Cursor& c) {
  return dostext::atEnd(c.bytes);
}

// One item as the reader's read-item service takes it.
std::string readItem(Cursor& c) {
  return dostext::readItem(c.bytes, c.state);
}

// The number a text begins with (blanks skipped) as the analysers read it, in digits without
// leading zeros: "0" when the text does not begin with a digit.
std::string leadingNumber(const std::string& text) {
  std::size_t at = text.find_first_not_of(' ');
  std::string digits;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    if (!digits.empty() || text[at] != '0') digits += text[at];
  }
  return digits.empty() ? "0" : digits;
}

// The run of digits around position `at` of `text` (which holds a digit there).
std::string digitRun(const std::string& text, std::size_t at, std::size_t& first) {
  first = at;
  while (first > 0 && std::isdigit(static_cast<unsigned char>(text[first - 1]))) --first;
  std::size_t last = at;
  while (last + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[last + 1]))) ++last;
  return text.substr(first, last - first + 1);
}

// A file size that starts before column 14 or goes on past column 21, where the summary reads it.
void checkSize(const std::string& item, std::size_t line, std::vector<CheckFinding>& out,
               int disk) {
  const std::size_t from = dostext::kSizeColumn - 1, to = from + dostext::kSizeWidth;
  for (std::size_t at = from; at < to && at < item.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(item[at]))) continue;
    std::size_t first = 0;
    std::string run = digitRun(item, at, first);
    if (first < from || first + run.size() > to) {
      out.push_back({disk, line,
                     "the size " + run + " stands outside columns 14-21; the analysers read " +
                         leadingNumber(std::string(dostext::sizeColumns(item)))});
    }
    return;
  }
}

// The free bytes of a summary line as KATUVC (40 characters kept) and KATUVB (the whole line)
// read them: the last 27 characters.
void checkSummary(std::string item, std::size_t line, std::vector<CheckFinding>& out, int disk) {
  item = dostext::keptLine(std::move(item));
  std::size_t words = item.find(" bytes free");
  if (words == std::string::npos || words == 0) return;
  std::size_t end = words;
  if (!std::isdigit(static_cast<unsigned char>(item[end - 1]))) return;
  std::size_t first = 0;
  std::string written = digitRun(item, end - 1, first);
  const std::string_view kept = item;
  std::string c =
      leadingNumber(std::string(dostext::freeColumns(kept.substr(0, dostext::kKeptWidth))));
  std::string b = leadingNumber(std::string(dostext::freeColumns(kept)));
  std::string value = leadingNumber(written);
  if (c != value || b != value) {
    out.push_back({disk, line,
                   "the free bytes " + written +
                       " stand outside columns 14-40 of the summary line; KATUVC reads " + c +
                       ", KATUVB " + b});
  }
}

// The lines a disk spans, from its volume line to the last line read for it.
struct Span {
  std::size_t first = 0, last = 0;
};

// The reader's walk over the disks: findings about disks and their lines, the label and the
// lines of every disk the analysers number.
void walkDisks(Cursor& c, std::vector<CheckFinding>& out, std::vector<std::string>& labels,
               std::vector<Span>& spans) {
  int disk = 0;
  while (!atEnd(c)) {
    std::size_t openedOn = c.state.line;
    std::string item = readItem(c);
    std::size_t volumeAt = item.find(dostext::kVolumeMark);
    if (volumeAt == std::string::npos) continue;
    ++disk;
    std::size_t is = item.find(" is ", volumeAt);
    std::string label = is == std::string::npos ? "" : item.substr(is + 4);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    labels.push_back(label);
    spans.push_back({openedOn, openedOn});
    for (int i = 0; i < dostext::kItemsAfterVolume && !atEnd(c); ++i) readItem(c);
    bool closed = false, merged = false;
    std::size_t lines = 0;
    while (lines < static_cast<std::size_t>(dostext::kDiskLines)) {
      if (atEnd(c)) break;
      std::size_t line = c.state.line;
      std::string entry = readItem(c);
      ++lines;
      spans.back().last = line;
      if (entry.empty()) continue;
      if (!merged && entry.find(dostext::kVolumeMark) != std::string::npos) {
        merged = true;
        out.push_back({disk, line,
                       "no summary line before the next disk's volume line: the analysers read "
                       "both disks as one, and every later disk "
                       "number is one less"});
      }
      if (entry.find(dostext::kSummaryMark) != std::string::npos) {
        checkSummary(entry, line, out, disk);
        closed = true;
        break;
      }
      checkSize(entry, line, out, disk);
    }
    if (closed) continue;
    if (lines == static_cast<std::size_t>(dostext::kDiskLines)) {
      out.push_back({disk, openedOn,
                     "more than 511 entry lines: the analysers read 512 lines of a disk, so its "
                     "summary line is lost and its files are counted with the next disk"});
    } else if (!merged) {
      out.push_back({disk, openedOn,
                     "no summary line before the end of the file: the analysers count its files "
                     "with no disk"});
    }
  }
}

// Findings about single lines: length, commas, a leading quote, line ends, the end-of-file byte.
void checkLines(const std::string& data, bool lfLines, std::vector<CheckFinding>& out) {
  std::size_t end = data.find(kEndOfFile);
  std::size_t stop = end == std::string::npos ? data.size() : end;
  std::size_t line = 1, start = 0, bareLf = 0, firstBareLf = 0;
  for (std::size_t pos = 0; pos <= stop; ++pos) {
    bool lineEnd = pos < stop && data[pos] == (lfLines ? '\n' : '\r');
    if (pos < stop && !lfLines && data[pos] == '\n' && (pos == 0 || data[pos - 1] != '\r')) {
      if (bareLf++ == 0) firstBareLf = line;
    }
    if (!lineEnd && pos < stop) continue;
    std::string text = data.substr(start, pos - start);
    if (!lfLines && !text.empty() && text[0] == '\n') text.erase(0, 1);
    if (text.size() > kMaxLine) {
      out.push_back({0, line,
                     "the line has " + std::to_string(text.size()) +
                         " characters; the analysers read 255 and the rest as another line"});
    }
    for (std::size_t at = text.find(','); at != std::string::npos; at = text.find(',', at + 1)) {
      bool separator = at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1])) &&
                       at + 3 < text.size() + 0 &&
                       std::isdigit(static_cast<unsigned char>(text[at + 1])) &&
                       std::isdigit(static_cast<unsigned char>(text[at + 2])) &&
                       std::isdigit(static_cast<unsigned char>(text[at + 3]));
      out.push_back({0, line,
                     separator ? "thousands separators: the analysers end the line at the comma "
                                 "and read the rest as another line"
                               : "a comma: the analysers end the line there and read the rest "
                                 "as another line"});
      break;
    }
    std::size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos && text[first] == '"') {
      out.push_back({0, line,
                     "the line starts with a double quote: the analysers read it as a quoted "
                     "item, up to the next quote"});
    }
    ++line;
    start = pos + 1;
  }
  if (bareLf > 0) {
    out.push_back({0, firstBareLf,
                   "mixed line ends: " + std::to_string(bareLf) +
                       (bareLf == 1 ? " line ends" : " lines end") +
                       " in LF alone; as the file holds CR, the analysers end lines at CR only "
                       "and join those to the line after them"});
  }
  if (end != std::string::npos &&
      data.find_first_not_of(std::string("\x1a\r\n", 3), end) != std::string::npos) {
    out.push_back({0, line - 1 > 0 ? line - 1 : 1,
                   "a byte 26 (end of file) before the end: the analysers stop reading there, "
                   "and the " +
                       std::to_string(data.size() - end - 1) + " bytes after it are not read"});
  }
}

}  // namespace

std::vector<CheckFinding> checkListing(const std::string& data, std::vector<std::string>* labels) {
  bool lfLines = data.find('\r') == std::string::npos;
  std::vector<CheckFinding> all, lines;
  std::vector<std::string> found;
  std::vector<Span> spans;
  Cursor cursor{{data}, {lfLines ? dostext::LineEnds::Lf : dostext::LineEnds::Cr}};
  walkDisks(cursor, all, found, spans);
  checkLines(data, lfLines, lines);
  if (labels != nullptr) *labels = found;
  for (CheckFinding& finding : lines) {  // a line's finding belongs to the disk it is in
    for (std::size_t d = 0; d < spans.size(); ++d) {
      if (spans[d].first <= finding.line && finding.line <= spans[d].last)
        finding.disk = static_cast<int>(d) + 1;
    }
  }
  all.insert(all.end(), lines.begin(), lines.end());
  std::stable_sort(all.begin(), all.end(),
                   [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
  return all;
}

int checkFiles(const std::vector<std::string>& paths) {
  int status = 0;
  for (const std::string& path : paths) {
    std::string data = fileContent(path);
    const std::string name = shownName(path);
    std::vector<std::string> labels;
    std::vector<CheckFinding> findings = checkListing(data, &labels);
    for (const CheckFinding& finding : findings) {
      std::string where = name + ": line " + std::to_string(finding.line);
      if (finding.disk > 0) {
        const std::string& label = labels[static_cast<std::size_t>(finding.disk) - 1];
        where += ", disk " + std::to_string(finding.disk) +
                 (label.empty() ? " (no label)" : " (" + label + ")");
      }
      std::cout << host::escapedForTerminal(where + ": " + finding.what) << "\n";
    }
    if (findings.empty()) {
      std::cout << host::escapedForTerminal(name + ": " + std::to_string(labels.size()) +
                                            (labels.size() == 1 ? " disk" : " disks") +
                                            ", read right by the analysers")
                << "\n";
    } else {
      status = 1;
    }
  }
  errno = 0;
  if (!(std::cout << std::flush)) {
    throw Error(std::string("write error on standard output: ") +
                std::strerror(errno ? errno : EIO));
  }
  return status;
}

}  // namespace katuva
