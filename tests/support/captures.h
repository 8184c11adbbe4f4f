// DIR output captured on the DOS of the time, shared by the tests of katuva --import and of the
// analysers reading what it writes.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// MS-DOS 6.22's DIR /S of one floppy: the root, then DOCS, then the totals and the free bytes.
inline const std::vector<std::string> kDos6TreeLines = {
    " Volume in drive A is WORK",
    " Volume Serial Number is 1234-5678",
    "",
    " Directory of A:\\",
    "",
    "BUDGET   WK1       260,000 02-02-86  10:00a",
    "LETTER   DOC        31,000 01-01-86   1:00p",
    "DOCS         <DIR>         01-01-86   1:00p",
    "        3 file(s)        291,000 bytes",
    "",
    " Directory of A:\\DOCS",
    "",
    ".            <DIR>         01-01-86   1:00p",
    "..           <DIR>         01-01-86   1:00p",
    "INNER    TXT         5,000 01-01-86   1:00p",
    "        3 file(s)          5,000 bytes",
    "",
    "Total files listed:",
    "        6 file(s)        296,000 bytes",
    "                     1,160,704 bytes free",
};

}  // namespace test_support
