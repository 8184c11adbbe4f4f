// DOS 8.3 names and volume labels for host names.
#include "katuva/names.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/io.h"
#include "host/utf8.h"
#include "katuva/error.h"

namespace katuva {

namespace {

// Punctuation DOS allows in file names besides letters and digits.
constexpr const char* kNamePunctuation = "!#$%&'()-@^_`{}~";

// True when `c` may stand in a DOS file name (letters of either case count).
bool validNameChar(unsigned char c) {
  if (c >= 0x80 || c == 0) return false;
  return std::isalnum(c) || std::strchr(kNamePunctuation, c) != nullptr;
}

// The host name's characters one by one; a character beyond ASCII (a UTF-8 sequence, or bytes
// that are no UTF-8 as far as they go together) counts as one, given as 0x80.
std::vector<unsigned char> hostChars(const std::string& hostName) {
  std::vector<unsigned char> chars;
  std::string_view rest = hostName;
  while (!rest.empty()) {
    const host::Utf8Decoded d = host::decodeUtf8(rest);
    const std::size_t length = d.found == host::Utf8Found::Incomplete ? rest.size() : d.length;
    const auto c = static_cast<unsigned char>(rest[0]);
    chars.push_back(c >= 0x80 ? 0x80 : c);
    rest.remove_prefix(length);
  }
  return chars;
}

// One part of a long name in DOS characters: blanks and dots dropped, invalid characters as "_".
std::string mappedPart(const std::vector<unsigned char>& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    unsigned char c = chars[i];
    if (c == ' ' || c == '.') continue;
    out += validNameChar(c) ? static_cast<char>(std::toupper(c)) : '_';
  }
  return out;
}

}  // namespace

std::optional<std::string> validShortName(const std::string& hostName) {
  std::size_t dot = hostName.find('.');
  std::string base = hostName.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : hostName.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  if (dot != std::string::npos && ext.empty()) return std::nullopt;
  std::string shortName;
  for (unsigned char c : base + ext) {
    if (!validNameChar(c)) return std::nullopt;
  }
  for (char c : hostName)
    shortName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return shortName;
}

void splitShortName(const std::string& shortName, std::string& name, std::string& ext) {
  std::size_t dot = shortName.find('.');
  name = shortName.substr(0, dot);
  ext = dot == std::string::npos ? "" : shortName.substr(dot + 1);
}

void shortenedParts(const std::string& hostName, std::string& base, std::string& ext) {
  std::vector<unsigned char> chars = hostChars(hostName);
  std::size_t start = 0;
  while (start < chars.size() && chars[start] == '.') ++start;
  std::size_t dot = chars.size();
  for (std::size_t i = chars.size(); i > start; --i) {
    if (chars[i - 1] == '.') {
      dot = i - 1;
      break;
    }
  }
  base = mappedPart(chars, start, dot).substr(0, 6);
  ext = dot < chars.size() ? mappedPart(chars, dot + 1, chars.size()).substr(0, 3) : "";
  if (base.empty()) base = "_";
}

std::string numberedShortName(const std::string& base, const std::string& ext,
                              const std::set<std::string>& taken, int& from) {
  for (int n = from < 1 ? 1 : from; n < 10000000; ++n) {
    std::string tail = "~" + std::to_string(n);
    std::string candidate = base.substr(0, 8 - tail.size()) + tail;
    if (!ext.empty()) candidate += "." + ext;
    if (taken.count(candidate) == 0) {
      from = n + 1;
      return candidate;
    }
  }
  throw Error("no free short name for " + base);
}

std::string numberedShortName(const std::string& base, const std::string& ext,
                              const std::set<std::string>& taken) {
  int from = 1;
  return numberedShortName(base, ext, taken, from);
}

std::vector<std::string> shortNames(const std::vector<std::string>& hostNames) {
  std::vector<std::string> result(hostNames.size());
  std::set<std::string> taken;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    std::optional<std::string> valid = validShortName(hostNames[i]);
    if (valid && taken.insert(*valid).second) result[i] = *valid;
  }
  std::unordered_map<std::string, int> next;  // "BASE.EXT": the first n worth trying
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!result[i].empty()) continue;
    std::string base, ext;
    shortenedParts(hostNames[i], base, ext);
    result[i] = numberedShortName(base, ext, taken, next[base + "." + ext]);
    taken.insert(result[i]);
  }
  return result;
}

std::string labelFromName(const std::string& folderName) {
  std::string label;
  for (unsigned char c : hostChars(folderName)) {
    if (c == ' ' || validNameChar(c)) {
      label += static_cast<char>(std::toupper(c));
    } else {
      label += '_';
    }
  }
  return std::string(host::trimmed(host::trimmed(label).substr(0, 11)));
}

std::string upperLabel(std::string label) {
  for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return label;
}

bool LabelBook::has(const std::string& label) const {
  return taken.count(upperLabel(label)) != 0;
}

void LabelBook::add(const std::string& label) {
  taken.insert(upperLabel(label));
}

std::string uniqueLabel(const std::string& label, LabelBook& book, int first) {
  const std::string key = upperLabel(label);
  if (first <= 1 && book.taken.insert(key).second) return label;
  int& next = book.next[key];
  for (int n = std::max({first, 2, next});; ++n) {
    std::string tail = "~" + std::to_string(n);
    std::string candidate = std::string(host::trimmed(label.substr(0, 11 - tail.size()))) + tail;
    if (book.taken.insert(upperLabel(candidate)).second) {
      next = n + 1;
      return candidate;
    }
  }
}

std::string splitLabelBase(const Disk& disk) {
  if (!disk.label.empty()) return disk.label;
  std::size_t slash = disk.source.find_last_of('/');
  std::string file = slash == std::string::npos ? disk.source : disk.source.substr(slash + 1);
  std::string base = labelFromName(file.substr(0, file.rfind('.')));
  return base.empty() ? "PART" : base;
}

std::vector<Disk> splitDisk(Disk disk, LabelBook& book) {
  const std::string label = disk.label;
  if (!disk.label.empty()) disk.label = uniqueLabel(disk.label, book, 1);
  if (disk.label != label) {
    disk.warnings.push_back(disk.source + ": " + kLabelWarning + label +
                            " is used by an earlier disk of the listing file; written as " +
                            disk.label);
  }
  if (disk.entries.size() <= kMostEntries) {
    std::vector<Disk> one;
    one.push_back(std::move(disk));
    return one;
  }
  // the parts after the first go by the label as read (a disk without one: its SOURCE's name)
  const std::string base = label.empty() ? splitLabelBase(disk) : label;
  std::vector<Entry> sorted = std::move(disk.entries);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
    return a.name != b.name ? a.name < b.name : a.ext < b.ext;
  });
  std::vector<Disk> parts;
  for (std::size_t from = 0; from < sorted.size(); from += kMostEntries) {
    Disk part;
    part.source = disk.source;
    part.fromFolder = disk.fromFolder;
    part.label = parts.empty() && !disk.label.empty()
                     ? disk.label
                     : uniqueLabel(base, book, parts.empty() ? 1 : 2);
    std::size_t to = std::min(sorted.size(), from + kMostEntries);
    part.entries.assign(sorted.begin() + static_cast<std::ptrdiff_t>(from),
                        sorted.begin() + static_cast<std::ptrdiff_t>(to));
    part.freeBytes = parts.empty() ? disk.freeBytes : 0;
    parts.push_back(std::move(part));
  }
  std::string labels;
  for (const Disk& part : parts) labels += (labels.empty() ? "" : ", ") + part.label;
  parts.front().warnings = std::move(disk.warnings);
  parts.front().notes = std::move(disk.notes);
  parts.front().warnings.push_back(
      disk.source + ": " + std::to_string(sorted.size()) +
      " entries, more than the 511 the analysers read for one disk; written as " +
      std::to_string(parts.size()) + " disks (" + labels + "), the free bytes with the first");
  return parts;
}

std::string cleanLabel(const std::string& label) {
  std::string out;
  for (unsigned char c : label) out += (c < 0x20 || c >= 0x7F || c == ',') ? '_' : c;
  return std::string(host::trimmed(out));
}

}  // namespace katuva
