// Fixtures of the reader tests: a listing of three disks and the records it gives.
#pragma once

#include <string>
#include <vector>

#include "catalog/run.h"
#include "tests/catalog/support.h"

namespace catalog_test {

// Three disks, each introduced by an empty line, the volume line, a directory line and an
// empty line, with two, zero and one entry lines before the summary line.
inline const std::vector<std::string> kThreeDisks = {
    "",
    " Volume in drive A is ACCOUNTS 86",
    " Directory of  A:\\",
    "",
    "LEDGER   WKS    61440   3-10-86   5:01p",
    "TAXES85  WKS    20480   3-02-86  10:44a",
    "        2 File(s)    276480 bytes free",
    "",
    " Volume in drive A is GAMES",
    " Directory of  A:\\",
    "",
    "        0 File(s)    362496 bytes free",
    "",
    " Volume in drive A has no label",
    " Directory of  A:\\",
    "",
    "README           2304   2-20-86   4:16p",
    "        1 File(s)    359424 bytes free",
};

// The records the three disks give, texts as built, with header link and entry number.
struct Expected {
  std::string text;
  int link;
  int entry;
};
inline const std::string kPad8(8, ' ');
inline const std::vector<Expected> kThreeDiskRecords = {
    {"Disk #  1 Volume A is ACCOUNTS 86", 1, 0},
    {"LEDGER   WKS    61440   3-10-86   5:01p ", 1, 1},
    {"TAXES85  WKS    20480   3-02-86  10:44a ", 1, 2},
    {"002 File(s)    276480 bytes free" + kPad8, 1, 603},
    {"Disk #  2 Volume drive A is GAMES", 5, 0},
    {"000 File(s)    362496 bytes free" + kPad8, 5, 601},
    {"Disk #  3", 7, 0},
    {"README           2304   2-20-86   4:16p ", 7, 1},
    {"001 File(s)    359424 bytes free" + kPad8, 7, 602},
};

// The text the edition gives back for a text as built: cut or padded to 40 in KATUVC.
inline std::string stored(std::string text) {
  if (catalog::kEdition == catalog::Edition::Katuvc) text.resize(40, ' ');
  return text;
}

}  // namespace catalog_test
