// The sort of the reference table and the report records: the order depends only on the
// entry texts, whatever the random passes did; the progress line; the record layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/xref/tolix_run.h"

namespace xref {
namespace {

using testing::continuationLine;
using testing::recordLine;
using testing::refs;
using testing::rightAligned;

// A table of n entries of random keys (any byte, control characters and codes above 127
// included) with one or two line-number texts.
std::vector<std::string> randomEntries(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<std::string> entries;
  for (int i = 0; i < n; ++i) {
    std::string key;
    for (int c = 0; c < 8; ++c) key += static_cast<char>(gen() % 256);
    if (gen() % 4 == 0 && !entries.empty()) key = entries.back().substr(0, 8);  // a key twice
    entries.push_back(key + refs({static_cast<int>(gen() % 70000)}));
    if (gen() % 2) entries.back() += refs({static_cast<int>(gen() % 700)});
  }
  return entries;
}

// Sorts entries as TOLIX does on a console seeded with seed.
RunState sorted(const std::vector<std::string>& entries, long seed) {
  console::TestConsole tc;
  tc.con->randomize(seed);
  RunState run;
  run.table.entries = entries;
  sortTable(*tc.con, run);
  return run;
}

TEST(Sort, GivesTheCodeOrderOfTheEntryTextsForAnySeed) {
  for (int n : {0, 1, 2, 3, 4, 5, 17, 128, 400}) {
    const std::vector<std::string> entries = randomEntries(n, 100 + n);
    std::vector<std::string> expected = entries;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(
          a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
          });
    });
    for (long seed : {0L, 7L, 59L}) {
      EXPECT_EQ(sorted(entries, seed).table.entries, expected) << n << " entries, seed " << seed;
    }
  }
}

TEST(Sort, AReversedTableTakesSeveralCyclesAndTheLastColoursFollowTheirCount) {
  std::vector<std::string> entries;
  for (int i = 300; i >= 1; --i) entries.push_back(rightAligned(std::to_string(i), 8) + "    10");
  console::TestConsole tc;
  RunState run;
  run.table.entries = entries;
  sortTable(*tc.con, run);
  std::reverse(entries.begin(), entries.end());
  EXPECT_EQ(run.table.entries, entries);
  EXPECT_GT(run.sortCycles, 1);
  const int q = static_cast<int>(run.sortCycles % 2);
  const console::Cell& c = tc.con->screen().at(1, 41);
  EXPECT_EQ(c.fg, 7 * q);
  EXPECT_EQ(c.bg, 7 * (1 - q));
  const std::string row = tc.con->rowText(1);
  EXPECT_EQ(row.substr(40, 19), "10:20:30 SORT data ");
  const std::string tail = row.substr(59, 17);  // lo, hi and the exchanges of the last cycle
  EXPECT_EQ(tail.substr(tail.find_last_not_of(' ') - 1, 3), " 0 ") << tail;
}

TEST(Sort, EqualKeysAreOrderedByTheirLineNumberTexts) {
  const std::string key = "PRINT   ";
  const std::vector<std::string> entries{key + refs({100, 200}), key + refs({30}),
                                         key + refs({5000}), key + refs({30, 40})};
  // More blanks first: the whole numbers of a line-number text sort in numeric order.
  EXPECT_EQ(sorted(entries, 3).table.entries,
            (std::vector<std::string>{key + refs({30}), key + refs({30, 40}),
                                      key + refs({100, 200}), key + refs({5000})}));
}

TEST(Sort, TheSpreadingPassSendsAReversedTableOfFourToTheEnd) {
  // Keys D, C, B, A: for i = 1 to 3 the target a x 4 / 128 + a x i / 4 (a = 36, 35, 34) is
  // above 4 and shrinks by 0.95 down to 4, so the pass gives A, D, C, B. The random passes of
  // four entries compare 1 with 2 or 3, then 2 with 3 and 3 with 4: the first gives A, C, B, D
  // and the second A, B, C, D whatever the fractions. One cycle makes no exchange.
  const std::vector<std::string> entries{"D           10", "C           10", "B           10",
                                         "A           10"};
  for (long seed : {0L, 1L, 59L}) {
    console::TestConsole tc;
    tc.con->randomize(seed);
    RunState run;
    run.table.entries = entries;
    sortTable(*tc.con, run);
    EXPECT_EQ(run.sortCycles, 1) << seed;
    EXPECT_EQ(tc.con->rowText(1).substr(39, 29), " 10:20:30 SORT data  1  4  0 ") << seed;
  }
}

TEST(Sort, ATargetBelowOneMovesUpByTheEntryNumber) {
  // Keys starting with "!" (a = 1): entries 1-3 get the target 0, raised to i itself; entry 4
  // gets 1, and entry 1 (!B) orders before it (!C), so nothing is exchanged. The random passes
  // then sort the table unless the partner of entry 1 is entry 3 in both passes (fractions 1
  // and 5 of 0.5 or more), which leaves !B, !A, !C, !D: one more cycle exchanges the first two.
  const std::vector<std::string> entries{"!B          10", "!A          10", "!D          10",
                                         "!C          10"};
  int twoCycleSeeds = 0;
  const long seeds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  for (long seed : seeds) {
    console::TestConsole draws;
    draws.con->randomize(seed);
    float fractions[8];
    for (float& f : fractions) f = draws.con->rnd();
    const bool twoCycles = fractions[0] >= 0.5f && fractions[4] >= 0.5f;
    twoCycleSeeds += twoCycles;
    console::TestConsole tc;
    tc.con->randomize(seed);
    RunState run;
    run.table.entries = entries;
    sortTable(*tc.con, run);
    EXPECT_EQ(run.sortCycles, twoCycles ? 2 : 1) << seed;
    EXPECT_EQ(tc.con->rowText(1).substr(39, 29),
              twoCycles ? " 10:20:30 SORT data  1  1  0 " : " 10:20:30 SORT data  1  4  0 ")
        << seed;
  }
  // Both roads are taken by these seeds.
  EXPECT_GT(twoCycleSeeds, 0);
  EXPECT_LT(twoCycleSeeds, 12);
}

// ---------------------------------------------------------------------------------------------
// Report records
// ---------------------------------------------------------------------------------------------

// The record lines without their line ends.
std::vector<std::string> expectedLines(const std::string& joined) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < joined.size()) {
    const size_t end = joined.find("\r\n", at);
    lines.push_back(joined.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(Record, AWordOnThreeLinesTakesColumns19To36) {
  const std::vector<std::string> lines = reportRecord(7, "GOTO        10    20    30");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "   7 GOTO         " + std::string("    10    20    30") + std::string(42, ' '));
  EXPECT_EQ(lines[0].size(), 78u);
}

TEST(Record, TenTextsTakeOneLineAndTheEleventhAContinuation) {
  std::vector<int> ten(10, 10);
  EXPECT_EQ(reportRecord(1, "Q       " + refs(ten)).size(), 1u);
  std::vector<int> eleven;
  for (int n = 1; n <= 11; ++n) eleven.push_back(n * 10);
  const std::string texts = refs(eleven);
  EXPECT_EQ(reportRecord(1999, "Q       " + texts),
            expectedLines(recordLine(1999, "Q       ", texts.substr(0, 60)) +
                          continuationLine(texts.substr(60))));
}

TEST(Record, FortyTextsTakeFourLines) {
  std::vector<int> forty;
  for (int n = 1; n <= 40; ++n) forty.push_back(1000 + n);
  const std::string texts = refs(forty);
  EXPECT_EQ(reportRecord(12, "      20" + texts),
            expectedLines(recordLine(12, "      20", texts.substr(0, 60)) +
                          continuationLine(texts.substr(60, 60)) +
                          continuationLine(texts.substr(120, 60)) +
                          continuationLine(texts.substr(180, 60))));
}

}  // namespace
}  // namespace xref
