// A program of our own with every kind of token and constant of the BASIC's saved forms, as
// typed, and the text LIST shows for it, worked out by hand: shared by the tests of the
// reading of saved programs and of whole TOLIX runs on them.
#pragma once

#include <string>
#include <vector>

#include "xref/tokenized.h"

namespace xref::testing {

// The program as typed (the writer's input) and its listing, worked out by hand. Line 10 has
// the remark, 20 keywords and names, 30 the integers and the singles beyond them, 40 singles,
// 50 doubles, 60 hex, octal and a double after an operator, 70-80 line numbers, 90 the "'"
// remark, 100 DATA, 110 WHILE and 120 FN and the operators.
inline const std::string kEveryKind =
    "10 REM every kind of token and constant: PRINT \"X\" 'x\r\n"
    "20 DEFINT I:DIM A$(10),B#(5):OPTION BASE 0\r\n"
    "30 A=0:B=5:C=10:D=11:E=255:F=256:G=32767:H=32768:I=100000\r\n"
    "40 J=1.5:K=.25:L=1E7:M=12345678:N=.001:O=2!:P=0!:Q=3.14159265!\r\n"
    "50 R=1.5#:S=1D+20:T=12345678901:U=.1#:V=1.23456789012345678:W=.0001#:X=-5\r\n"
    "60 Y=&H1F:Z=&HFFFF:AA=&O17:AB=&17:AC=1/3#\r\n"
    "70 IF A<>B THEN 30 ELSE 40\r\n"
    "80 ON B GOTO 10,20,30:GOSUB 60:RESTORE 40:LIST 10-20\r\n"
    "90 PRINT \"HELLO, WORLD\":' A REMARK\r\n"
    "100 DATA 1,2.5,HELLO,\"A:B\":PRINT TAB(5);SPC(2);A$\r\n"
    "110 WHILE A<10:A=A+1:WEND\r\n"
    "120 DEF FNA(X)=X*2^2:PRINT FNA(3)\\2 MOD 3\r\n";

inline const std::vector<std::string> kEveryKindListed = {
    "10 REM every kind of token and constant: PRINT \"X\" 'x",
    "20 DEFINT I:DIM A$(10),B#(5):OPTION BASE 0",
    "30 A=0:B=5:C=10:D=11:E=255:F=256:G=32767:H=32768!:I=100000!",
    "40 J=1.5:K=.25:L=1E+07:M=12345678#:N=1E-03:O=2!:P=0!:Q=3.141593",
    "50 R=1.5#:S=1D+20:T=12345678901#:U=.1#:V=1.234567890123457#:W=1D-04:X=-5",
    "60 Y=&H1F:Z=&HFFFF:AA=&O17:AB=&O17:AC=1/3#",
    "70 IF A<>B THEN 30 ELSE 40",
    "80 ON B GOTO 10,20,30:GOSUB 60:RESTORE 40:LIST 10-20",
    "90 PRINT \"HELLO, WORLD\":' A REMARK",
    "100 DATA 1,2.5,HELLO,\"A:B\":PRINT TAB(5);SPC(2);A$",
    "110 WHILE A<10:A=A+1:WEND",
    "120 DEF FNA(X)=X*2^2:PRINT FNA(3)\\2 MOD 3",
};

// Lines 1000 on: every keyword of the table but the three that end statements' reading
// (REM, DATA and "'", above), joined by colons; LIST shows them as they are typed.
inline std::vector<std::string> keywordLines() {
  std::vector<std::string> lines;
  std::string line;
  int count = 0;
  for (const Keyword& k : keywords()) {
    if (k.text == "REM" || k.text == "DATA" || k.text == "'") continue;
    if (count % 12 == 0) {
      if (!line.empty()) lines.push_back(line);
      line = std::to_string(1000 + static_cast<int>(lines.size()) * 10) + " ";
    } else {
      line += ":";
    }
    line += k.text;
    ++count;
  }
  lines.push_back(line);
  return lines;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

}  // namespace xref::testing
