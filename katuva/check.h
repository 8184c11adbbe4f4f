// katuva --check: a listing file read the way the analysers read it, and what they would
// misread in it, where their capacity ends their reading among it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace katuva {

// The analysers' capacities: KATUVC holds 3299 records, KATUVB 999 (one less than their
// record slots), and their readers take at most as many lines outside disks and disks as
// they have slots.
inline constexpr int kKatuvcSlots = 3300;
inline constexpr int kKatuvbSlots = 1000;

// One thing the analysers would misread: the disk it belongs to as they number the disks (0 when
// outside any disk) with that disk's label, the line (1-based, as they end lines), and what
// happens.
struct CheckFinding {
  int disk = 0;
  std::size_t line = 0;
  std::string what;
  std::string label;  // of the disk ("" when it has none, or for disk 0)
};

// Reads the bytes of a listing file the way the analysers do; the findings in line order, none
// when they read it right. `labels` gets the label of every disk they number ("" for none).
std::vector<CheckFinding> checkListing(const std::string& data,
                                       std::vector<std::string>* labels = nullptr);

// katuva --check: reads each file ("-": standard input) as a stream and reports its findings on
// standard output, disk by disk as they are found (those about the whole file last); a file
// that cannot be read is named on standard error and the others are still checked. 1 when any
// file has findings or cannot be read, else 0. Error when the report cannot be written.
int checkFiles(const std::vector<std::string>& paths);

// The warnings for a listing file (the file at `path`, or the bytes `data` written to standard
// output) that passes an analyser's capacity: where KATUVC and KATUVB stop, naming the disk;
// the file is called `name` in them.
std::vector<std::string> capacityWarnings(const std::string& path, const std::string& name);
std::vector<std::string> capacityWarningsOf(const std::string& data, const std::string& name);

}  // namespace katuva
