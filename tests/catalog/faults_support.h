// Fixtures of the whole runs under faults: the dialogue's answers, listings small and big,
// and the console's standard messages a run may end with.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "catalog/run.h"
#include "tests/catalog/support.h"

namespace catalog_test {

using Lines = std::vector<std::string>;

// The introduction's prompt, the file names (KATUVB: the input name only), the printer answer
// (and page length when "Y") and the four step answers.
inline void dialogue(test_support::FaultRun& r, const std::string& input, const std::string& work,
                     const std::string& printer, const Lines& steps) {
  r.keys->answer("");
  r.keys->answer(input);
  if (catalog::kEdition == catalog::Edition::Katuvc) r.keys->answer(work);
  r.keys->answer(printer);
  if (printer == "Y") r.keys->answer("");
  for (const std::string& s : steps) r.keys->answer(s);
}

inline int run(test_support::FaultRun& r) {
  return r.run(catalog::runAnalyser);
}

// A small catalogue: two disks, each with two files and its summary line.
inline Lines smallListing() {
  return {"",
          " Volume in drive A is UTILITIES",
          " Directory of  A:\\",
          "",
          "COMMAND  COM    23791  12-30-85  12:00p",
          "FORMAT   COM     9398  12-30-85  12:00p",
          "        2 File(s)    327680 bytes free",
          "",
          " Volume in drive A is GAMES",
          " Directory of  A:\\",
          "",
          "ROGUE    EXE    51234  12-30-85  12:00p",
          "CHESS    EXE    12000  12-30-85  12:00p",
          "        2 File(s)    297000 bytes free"};
}

// A listing of disks of ten files each, about `records` records in all.
inline Lines bigListing(int records) {
  Lines lines;
  for (int d = 1; static_cast<int>(lines.size()) < records * 15 / 12; ++d) {
    lines.push_back("");
    lines.push_back(" Volume in drive A is DISK" + std::to_string(d));
    lines.push_back(" Directory of  A:\\");
    lines.push_back("");
    for (int f = 1; f <= 10; ++f) {
      char line[64];
      std::snprintf(line, sizeof line, "F%03d%04d TXT    %5d  12-30-85  12:00p", d, f, d * f);
      lines.push_back(line);
    }
    lines.push_back("       10 File(s)    300000 bytes free");
  }
  return lines;
}

inline const std::vector<std::string> kDosMessages = {"File not found",
                                                      "Disk full",
                                                      "Bad record number",
                                                      "Bad file number",
                                                      "Out of memory",
                                                      "Illegal function call",
                                                      "Overflow",
                                                      "Input past end",
                                                      "Device Unavailable",
                                                      "Device I/O Error",
                                                      "Subscript out of range"};

}  // namespace catalog_test
