// TOLIX at capacity: cross-references a generated BASIC program of 5,000 lines whose words
// come close to filling the reference table (near 1999 entries without running out), and
// reports the times of the scan, the sort and the report, and of the whole run.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/test_backend.h"
#include "tests/support/support.h"
#include "xref/tolix.h"

namespace {

constexpr int kLines = 5000;
constexpr int kNames = 1180;  // variable names, each used a few times
constexpr int kArrays = 60;   // of them also used as arrays (their keys end in "*")

const char* const kKeywords[] = {"PRINT", "IF",    "THEN", "GOTO",   "GOSUB", "FOR",   "NEXT",
                                 "LET",   "INPUT", "DIM",  "RETURN", "AND",   "OR",    "STEP",
                                 "TO",    "REM",   "DATA", "READ",   "ON",    "LOCATE"};
constexpr int kKeywordCount = sizeof(kKeywords) / sizeof(kKeywords[0]);

// Name i of the generated program: a letter pair and a number, some of them arrays.
std::string name(int i) {
  std::string s;
  s += static_cast<char>('A' + i % 26);
  s += static_cast<char>('A' + i / 26 % 26);
  s += std::to_string(i / 676);
  return s;
}

// The generated program: line 10 * n holds two keywords, three names, an array and a jump.
std::string program() {
  std::string s;
  unsigned seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
  };
  for (int n = 1; n <= kLines; ++n) {
    s += std::to_string(10 * n) + " " + kKeywords[next(kKeywordCount)] + " ";
    s += name(next(kNames)) + "=" + name(next(kNames)) + "+" + name(next(kNames));
    s += ":" + name(next(kArrays)) + "(I)=" + std::to_string(next(40)) + " ";
    s += kKeywords[next(kKeywordCount)] + std::string(" ") + std::to_string(10 * (next(8) + 1));
    s += "\r\n";
  }
  return s;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A test console in dir with the answers of a run with the defaults on PROG.BAS.
void answerStartUp(console::TestConsole& tc) {
  tc.keys->answer("");
  tc.keys->answer("PROG.BAS");
  tc.keys->answer("");
}

}  // namespace

int main() {
  const test_support::TempDir folder;
  const std::string& dir = folder.path;
  std::ofstream(dir + "/PROG.BAS", std::ios::binary) << program();

  // The steps one by one, timed apart.
  console::TestConsole steps(dir);
  answerStartUp(steps);
  xref::RunState run;
  xref::startUp(*steps.con, run);
  auto t0 = std::chrono::steady_clock::now();
  try {
    xref::scanSource(*steps.con, run);
  } catch (const console::Failure&) {  // the out-of-space menu found no answer
    std::printf("tolix_bench: out of space at line %ld with %zu entries\n", run.lineCount,
                run.table.entries.size());
    return 1;
  }
  const double scan = secondsSince(t0);
  t0 = std::chrono::steady_clock::now();
  xref::sortTable(*steps.con, run);
  const double sort = secondsSince(t0);
  t0 = std::chrono::steady_clock::now();
  xref::writeReport(*steps.con, run);
  steps.con->closeAll();
  const double report = secondsSince(t0);

  // The whole run, introduction included.
  console::TestConsole whole(dir);
  whole.keys->answer("");  // the introduction's closing prompt
  answerStartUp(whole);
  t0 = std::chrono::steady_clock::now();
  const int status = console::runProgram(*whole.con, xref::runTolix);
  const double total = secondsSince(t0);

  std::printf("tolix_bench: %ld lines, %zu entries%s, %ld sort cycles\n", run.lineCount,
              run.table.entries.size(), run.table.outOfSpace ? " (OUT OF SPACE)" : "",
              run.sortCycles);
  std::printf("  scan   %.3f s\n  sort   %.3f s\n  report %.3f s\n", scan, sort, report);
  std::printf("  whole run %.3f s (exit status %d; target under 0.5 s)\n", total, status);
  return status == 0 && !run.table.outOfSpace ? 0 : 1;
}
