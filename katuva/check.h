// katuva --check: a listing file read the way the analysers read it, and what they would
// misread in it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace katuva {

// One thing the analysers would misread: the disk it belongs to as they number the disks (0 when
// outside any disk), the line (1-based, as they end lines), and what happens.
struct CheckFinding {
  int disk = 0;
  std::size_t line = 0;
  std::string what;
};

// Reads the bytes of a listing file the way the analysers do; the findings in line order, none
// when they read it right. `labels` gets the label of every disk they number ("" for none).
std::vector<CheckFinding> checkListing(const std::string& data,
                                       std::vector<std::string>* labels = nullptr);

// katuva --check: reports the findings of each file ("-": standard input) on standard output;
// 1 when any, else 0. Error when a file cannot be read or the report cannot be written.
int checkFiles(const std::vector<std::string>& paths);

}  // namespace katuva
