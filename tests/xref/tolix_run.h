// Helpers of the TOLIX tests: whole runs on a TestConsole, and the report
// lines worked out from the record layout.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/test_backend.h"
#include "tests/support/support.h"
#include "xref/tolix.h"

namespace xref::testing {

using test_support::TempDir;

// A whole TOLIX run: the introduction's closing prompt answered, then the scripted keys.
struct TolixRun {
  explicit TolixRun(const TempDir& dir, const std::string& clock = "1986-03-14 10:20:30")
      : tc(dir.path, clock) {
    tc.keys->answer("");  // " Hit Return  to start "
  }
  // The start-up answers: constants question, input name, output name.
  TolixRun& files(const std::string& input, const std::string& output = "",
                  const std::string& constants = "") {
    tc.keys->answer(constants);
    tc.keys->answer(input);
    tc.keys->answer(output);
    return *this;
  }
  int run() { return console::runProgram(*tc.con, xref::runTolix); }
  std::string row(int r) const { return tc.con->rowText(r); }
  console::TestConsole tc;
};

// The six header lines for input name as typed, with the test clock.
inline std::string headerLines(const std::string& name, const std::string& date = "03-14-1986",
                               const std::string& time = "10:20:30") {
  return "XREF for " + name + "\r\n" + "Date     " + date + "\r\n" + "Time     " + time + "\r\n" +
         "         \r\n" +
         "Num.   String      <--------------------------- Line # ----------------------->\r\n" +
         "____  _______      ____________________________________________________________\r\n";
}

// A number right-aligned in width columns.
inline std::string rightAligned(const std::string& s, size_t width) {
  return std::string(width - s.size(), ' ') + s;
}

// The line-number texts of the given lines, six columns each.
inline std::string refs(const std::vector<int>& lines) {
  std::string s;
  for (int n : lines) s += rightAligned(std::to_string(n), 6);
  return s;
}

// One record line: number in columns 1-4, the key in 6-13, texts (at most 60) from column 19.
inline std::string recordLine(int p, const std::string& key, const std::string& texts) {
  return rightAligned(std::to_string(p), 4) + " " + key + "     " + texts +
         std::string(60 - texts.size(), ' ') + "\r\n";
}

// A continuation line: 18 blanks and up to ten texts.
inline std::string continuationLine(const std::string& texts) {
  return std::string(18, ' ') + texts + std::string(60 - texts.size(), ' ') + "\r\n";
}

// The text of screen row r from column c, length n.
inline std::string cells(const console::TestConsole& tc, int r, int c, int n) {
  return tc.con->rowText(r).substr(c - 1, n);
}

}  // namespace xref::testing
