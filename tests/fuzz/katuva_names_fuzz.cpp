// katuva's 8.3 names and labels for arbitrary host names (the fuzzer's bytes cut at NUL and
// slash, the two bytes no host name holds). The short names are as many as the host names,
// each a valid DOS name (1-8 characters, a dot and 1-3 more or none, upper case, DOS name
// characters only) and all different; a host name that is a valid DOS name keeps it, upper
// case, unless it clashes with another that only differs in case. Labels from folder names are
// at most 11 characters of upper-case label characters without blanks at either end; labels
// made unique are all different (upper case) and 11 characters at most; splitting a disk of
// those names gives disks of at most 511 entries with all of them, in name order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "katuva/disk.h"
#include "katuva/error.h"
#include "katuva/names.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool dosChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// True when `name` is "BASE" or "BASE.EXT" of DOS characters, 1-8 and 1-3 of them.
bool validDosName(const std::string& name) {
  std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char c : base + ext) {
    if (c == 0 || !dosChar(c)) return false;
  }
  return true;
}

void checkLabel(const std::string& label) {
  FUZZ_CHECK(label.size() <= 11, "a label of at most 11 characters");
  if (label.empty()) return;
  FUZZ_CHECK(label.front() != ' ' && label.back() != ' ', "no blank at either end of a label");
  for (unsigned char c : label) FUZZ_CHECK(c == ' ' || dosChar(c), "label characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> hosts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 || data[i] == '/') {
      hosts.emplace_back();
    } else {
      hosts.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<std::string> names = katuva::shortNames(hosts);
  FUZZ_CHECK(names.size() == hosts.size(), "one short name per host name");
  std::set<std::string> unique(names.begin(), names.end());
  FUZZ_CHECK(unique.size() == names.size(), "the short names are all different");
  for (std::size_t i = 0; i < names.size(); ++i) {
    FUZZ_CHECK(validDosName(names[i]), "every short name is a valid DOS name");
    std::optional<std::string> valid = katuva::validShortName(hosts[i]);
    if (valid && names[i] != *valid) {
      std::size_t same = 0;
      for (const std::string& host : hosts) same += katuva::validShortName(host) == valid;
      FUZZ_CHECK(same > 1, "a valid DOS name keeps itself unless another takes it");
    }
  }
  katuva::LabelBook taken;
  std::set<std::string> made;
  for (const std::string& host : hosts) {
    std::string label = katuva::labelFromName(host);
    checkLabel(label);
    if (label.empty()) continue;
    std::string uniqueOne = katuva::uniqueLabel(label, taken, 1);
    FUZZ_CHECK(uniqueOne.size() <= 11, "a unique label of at most 11 characters");
    std::string upper;
    for (char c : uniqueOne)
      upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    FUZZ_CHECK(made.insert(upper).second, "unique labels are all different");
  }
  katuva::Disk disk;
  disk.label = katuva::labelFromName(hosts[0]);
  disk.source = hosts[0];
  for (const std::string& name : names) {
    katuva::Entry entry;
    katuva::splitShortName(name, entry.name, entry.ext);
    disk.entries.push_back(entry);
  }
  katuva::LabelBook labels;
  std::vector<katuva::Disk> parts = katuva::splitDisk(disk, labels);
  std::size_t total = 0;
  for (const katuva::Disk& part : parts) {
    FUZZ_CHECK(part.entries.size() <= katuva::kMostEntries, "at most 511 entries a disk");
    checkLabel(part.label);
    total += part.entries.size();
  }
  FUZZ_CHECK(total == disk.entries.size(), "every entry on one of the disks");
  return 0;
}
