// The lines of a disk listing, laid out as the analysers read them.
//
// Entry line (39 characters), as the DIR command of DOS 3 wrote it:
//   columns  1- 8  name, padded with blanks
//   column      9  blank
//   columns 10-12  extension, padded with blanks
//   columns 13-21  size right-aligned, last digit in column 21 ("<DIR>" in columns 14-18);
//                  the analyser reads columns 14-21, so sizes of up to 8 digits are read whole
//   columns 22-31  date mm-dd-yy right-aligned (columns 24-31)
//   columns 32-39  time hh:mm with "a" or "p" right-aligned (columns 34-39)
// A size of more digits is written whole and pushes the date and time to the right.
//
// Summary line: the count right-aligned in 9 columns, " File(s)", blanks, the free bytes and
// " bytes free". The analyser drops the leading blanks and puts zeros in front of a count of 1-3
// digits, so that "File(s)" starts in column 5; the blanks are chosen so that in that view the free
// bytes end in column 27, which keeps up to 13 digits wholly inside columns 14-40 and the line
// within 40 characters.
#include "katuva/listing.h"

#include <cstdio>

#include "dostext/listing_rules.h"

namespace katuva {

namespace {

constexpr std::size_t kSizeWidth = 9;     // columns 13-21
constexpr std::size_t kDateWidth = 10;    // columns 22-31
constexpr std::size_t kTimeWidth = 8;     // columns 32-39
constexpr std::size_t kCountWidth = 9;    // the count's field as written
constexpr std::size_t kFreeLastCol = 27;  // last column of the free bytes in the analyser's view

// `text` padded with blanks on the right to `width`.
std::string leftAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// `text` padded with blanks on the left to `width` (longer text stays whole).
std::string rightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// "mm-dd-yy" of a stamp.
std::string dateText(const Stamp& stamp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d", stamp.month % 100, stamp.day % 100,
                stamp.year % 100);
  return buffer;
}

// "hh:mma" or "hh:mmp" of a stamp, on the twelve-hour clock (midnight is 12:00a).
std::string timeText(const Stamp& stamp) {
  int hour = stamp.hour % 12 == 0 ? 12 : stamp.hour % 12;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d%c", hour, stamp.minute % 100,
                stamp.hour < 12 ? 'a' : 'p');
  return buffer;
}

// The line as the analyser holds it: leading blanks dropped, a short file count zero-filled.
std::string analyserView(const std::string& line) {
  std::size_t first = line.find_first_not_of(' ');
  return dostext::zeroFilled(first == std::string::npos ? "" : line.substr(first));
}

// The number `text` begins with, leading blanks skipped, as the analyser reads it (0 if none).
std::uint64_t numericValue(const std::string& text) {
  std::size_t at = text.find_first_not_of(' ');
  std::uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
  }
  return value;
}

// The entry's name as shown in messages, "NAME.EXT", with the folder it is in.
std::string shownName(const Entry& entry) {
  const std::string name = entry.ext.empty() ? entry.name : entry.name + "." + entry.ext;
  return entry.parent.empty() ? name : entry.parent + "\\" + name;
}

// True when byte `c` would break the listing's lines or items wherever it stands.
bool breaksLine(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == ',';
}

// `text` with the bytes that break the listing (and, when `first`, a blank or a double quote at
// its start) as "_"; `changed` set when any was.
std::string safeText(std::string text, bool first, bool& changed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (breaksLine(c) || (first && i == 0 && (c == ' ' || c == '"'))) {
      text[i] = '_';
      changed = true;
    }
  }
  return text;
}

}  // namespace

std::string entryLine(const Entry& entry) {
  std::string line = leftAligned(entry.name, 8) + " " + leftAligned(entry.ext, 3);
  line += entry.folder ? " <DIR>   " : rightAligned(std::to_string(entry.size), kSizeWidth);
  return line + rightAligned(dateText(entry.stamp), kDateWidth) +
         rightAligned(timeText(entry.stamp), kTimeWidth);
}

std::string summaryLine(std::size_t count, std::uint64_t freeBytes) {
  std::string countText = std::to_string(count);
  std::string freeText = std::to_string(freeBytes);
  std::size_t shown = countText.size() < 3 ? 3 : countText.size();  // count width after the fill
  std::size_t freeFirst = kFreeLastCol + 1 - freeText.size();       // in the analyser's view
  std::size_t afterWord = shown + 9;                                // first column after "File(s)"
  std::size_t gap = freeFirst > afterWord ? freeFirst - afterWord : 1;
  return rightAligned(countText, kCountWidth) + " File(s)" + std::string(gap, ' ') + freeText +
         " bytes free";
}

std::string volumeLine(const std::string& label) {
  return label.empty() ? " Volume in drive A has no label" : " Volume in drive A is " + label;
}

std::string diskListing(const Disk& disk) {
  const std::string end = "\r\n";
  std::string text = end + volumeLine(disk.label) + end + " Directory of  A:\\" + end + end;
  for (const Entry& entry : disk.entries) text += entryLine(entry) + end;
  return text + summaryLine(disk.entries.size(), disk.freeBytes) + end;
}

void makeSafeForListing(Disk& disk) {
  for (Entry& entry : disk.entries) {
    bool changed = false;
    Entry safe = entry;
    safe.name = entry.name.empty() ? (changed = true, std::string("_"))
                                   : safeText(entry.name, true, changed);
    safe.ext = safeText(entry.ext, false, changed);
    if (!changed) continue;
    disk.warnings.push_back(disk.source + ": the name " + shownName(entry) +
                            " holds bytes a listing line cannot carry; written as " +
                            shownName(safe));
    entry.name = safe.name;
    entry.ext = safe.ext;
  }
  bool changed = false;
  const std::string label = safeText(disk.label, false, changed);
  if (changed) {
    disk.warnings.push_back(disk.source + ": the label " + disk.label +
                            " holds bytes a listing line cannot carry; written as " + label);
    disk.label = label;
  }
}

std::vector<std::string> layoutWarnings(const Disk& disk) {
  std::vector<std::string> warnings;
  for (const Entry& entry : disk.entries) {
    if (!entry.folder && std::to_string(entry.size).size() > dostext::kSizeWidth) {
      warnings.push_back(disk.source + ": " + shownName(entry) + ": size " +
                         std::to_string(entry.size) +
                         " does not fit columns 14-21 the analysers read; written in full");
    }
  }
  std::string view = analyserView(summaryLine(disk.entries.size(), disk.freeBytes));
  bool freeFits =
      view.size() <= dostext::kKeptWidth && view.size() >= dostext::kSizeColumn &&
      numericValue(std::string(dostext::freeColumns(dostext::keptLine(view)))) == disk.freeBytes;
  if (!freeFits || numericValue(view) != disk.entries.size()) {
    warnings.push_back(disk.source + ": " + std::to_string(disk.entries.size()) + " entries and " +
                       std::to_string(disk.freeBytes) +
                       " bytes free do not fit the summary columns the analysers read");
  }
  return warnings;
}

}  // namespace katuva
