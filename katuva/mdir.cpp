// FAT file systems read through mtools' mdir; see mdir.h.
#include "katuva/mdir.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/io.h"
#include "host/subprocess.h"
#include "host/tempdir.h"
#include "katuva/error.h"
#include "katuva/names.h"

namespace katuva {

namespace {

// The environment mdir runs in: no user or system drive settings, fixed date and clock formats.
std::vector<std::string> mtoolsEnvironment(const std::string& home) {
  const char* path = std::getenv("PATH");
  return {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
          "HOME=" + home,
          "MTOOLSRC=/dev/null",
          "MTOOLS_SKIP_CHECK=1",
          "MTOOLS_DATE_STRING=yyyy-mm-dd",
          "MTOOLS_TWENTY_FOUR_HOUR_CLOCK=1",
          "LC_ALL=C"};
}

// Runs mdir on the image's root folder with a private, empty home folder.
host::Ending runMdir(const std::string& image) {
  host::TempFolder home;
  if (!home.make("katuva-home")) {
    throw Error(home.path() + ": cannot make a private folder (" + std::strerror(errno) + ")");
  }
  host::Command mdir;
  mdir.argv = {"mdir", "-i", image, "::"};
  mdir.environment = mtoolsEnvironment(home.path());
  mdir.out = host::Stream::Capture;
  mdir.err = host::Stream::Capture;
  return host::run(mdir);
}

// True when `text` is all digits (and not empty).
bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return false;
  }
  return true;
}

// The value of a run of digits; Error when it does not fit 64 bits.
std::uint64_t digitsValue(const std::string& digits) {
  std::uint64_t value = 0;
  for (char c : digits) {
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) throw Error("mdir shows a figure too large: " + digits);
    value = value * 10 + digit;
  }
  return value;
}

// A name or extension field of mdir in upper case, characters the listing cannot carry as "_":
// blanks, control bytes, bytes above 126 and commas anywhere, and a double quote at the start of
// the name, which the analysers' reader would take for the start of a quoted item.
std::string shortField(const std::string& field, bool isName) {
  std::string out;
  for (unsigned char c : host::trimmed(field)) {
    bool misread = c <= 0x20 || c >= 0x7F || c == ',' || (isName && out.empty() && c == '"');
    out += misread ? '_' : static_cast<char>(std::toupper(c));
  }
  return out;
}

// Reads "yyyy-mm-dd" and "h:mm" (24-hour clock) into a stamp. False when they are not that.
bool parseStamp(const std::string& date, const std::string& time, Stamp& stamp) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  if (!allDigits(date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2))) return false;
  std::size_t colon = time.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 2 || time.size() != colon + 3)
    return false;
  if (!allDigits(time.substr(0, colon) + time.substr(colon + 1))) return false;
  auto number = [](const std::string& digits) { return static_cast<int>(digitsValue(digits)); };
  stamp = Stamp{number(date.substr(0, 4)), number(date.substr(5, 2)), number(date.substr(8, 2)),
                number(time.substr(0, colon)), number(time.substr(colon + 1))};
  return true;
}

// One entry line of mdir: "NAME     EXT   size|<DIR> yyyy-mm-dd  hh:mm  [long name]".
bool parseEntryLine(const std::string& line, Entry& entry) {
  if (line.size() < 13 || line[8] != ' ' || line[0] == ' ') return false;
  std::istringstream rest(line.substr(12));
  std::string size, date, time;
  if (!(rest >> size >> date >> time)) return false;
  if (size != "<DIR>" && !allDigits(size)) return false;
  if (!parseStamp(date, time, entry.stamp)) return false;
  entry.name = shortField(line.substr(0, 8), true);
  entry.ext = shortField(line.substr(9, 3), false);
  entry.folder = size == "<DIR>";
  entry.size = entry.folder ? 0 : digitsValue(size);
  return true;
}

// The free line "      1 457 664 bytes free": blanks, groups of digits (1-3, then 3 each)
// parted by single blanks, " bytes free", blanks. False for any other line.
bool parseFreeLine(const std::string& line, std::uint64_t& freeBytes) {
  const std::string tail = " bytes free";
  std::string text(host::trimmed(line));
  if (text.size() <= tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail))
    return false;
  std::istringstream groups(text.substr(0, text.size() - tail.size()));
  std::string digits, group;
  while (std::getline(groups, group, ' ')) {
    bool first = digits.empty();
    if (!allDigits(group) || group.size() > 3 || (!first && group.size() != 3)) return false;
    digits += group;
  }
  if (digits.empty()) return false;
  freeBytes = digitsValue(digits);
  return true;
}

}  // namespace

bool parseMdir(const std::string& text, Disk& disk) {
  std::istringstream lines(text);
  std::string line;
  bool directory = false, free = false;
  const std::string volume = " Volume in drive ";
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Entry entry;
    if (line.rfind(volume, 0) == 0) {
      std::size_t is = line.find(" is ", volume.size());
      disk.label = is == std::string::npos ? "" : cleanLabel(line.substr(is + 4));
    } else if (line.rfind("Directory for ", 0) == 0) {
      directory = true;
    } else if (directory && parseEntryLine(line, entry)) {
      disk.entries.push_back(entry);
    } else if (parseFreeLine(line, disk.freeBytes)) {
      free = true;
    }
  }
  return directory && free;
}

Disk readWithMdir(const std::string& image, const std::string& source) {
  const host::Ending run = runMdir(image);
  if (!run.started && run.startError == ENOENT) {
    throw missingTool(source + ": cannot read disk images: mdir (mtools) is not installed", "mdir",
                      "mtools");
  }
  if (!run.started) {
    throw Error(source + ": cannot run mdir (" + std::string(std::strerror(run.startError)) + ")");
  }
  Disk disk;
  disk.source = source;
  bool listed = false;
  try {
    listed = run.exitStatus() == 0 && parseMdir(run.out, disk);
  } catch (const Error& error) {
    throw Error(source + ": " + error.what(), ErrorKind::Damaged);
  }
  if (!listed) {
    throw Error(source + ": neither a folder nor a FAT disk image", ErrorKind::NotThisKind);
  }
  return disk;
}

Disk readConvertedImage(const std::string& raw, const std::string& source,
                        const std::string& kind) {
  try {
    return readWithMdir(raw, source);
  } catch (const Error& error) {
    if (error.kind == ErrorKind::MissingTool) throw;
    throw Error(source + ": a " + kind + " image without a FAT file system", ErrorKind::Damaged);
  }
}

}  // namespace katuva
