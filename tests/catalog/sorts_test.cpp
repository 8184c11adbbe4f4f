// The sorts and the sorted listing: bounds, gaps and partners worked through by hand for small
// catalogues, the pre-placement, the progress lines, the listing and the halt menu's jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "catalog/passes.h"
#include "tests/catalog/analysis_support.h"

namespace {

using analysis_test::Analysis;
using analysis_test::askSort;
using analysis_test::fileLine;
using analysis_test::pad40;
using analysis_test::sortOrder;
using analysis_test::summaryLine;
using catalog::StepEntry;
using Lines = std::vector<std::string>;

const bool kB = catalog::kEdition == catalog::Edition::Katuvb;

// The screen line of position p holding record i of disk 1 with entry number e.
std::string sortedLine(int p, int i, const std::string& text, int e) {
  return analysis_test::right(std::to_string(p), 4) + " " +
         analysis_test::right(std::to_string(i), 4) + " " + text +
         "Disk #  1  Rec:" + analysis_test::right(std::to_string(e), 3);
}

// --- neighbour passes -------------------------------------------------------------------------

// One neighbour pass written out slot by slot: the rule both ways of the program must keep.
template <bool wantBelow>
int passByRule(std::vector<int>& rank, std::vector<int16_t>& index, int n, int lo, int hi) {
  int swaps = 0;
  if (!wantBelow) {
    for (int j = lo; j <= hi && j + 1 <= n; ++j) {
      if (rank[j] > rank[j + 1]) {
        std::swap(rank[j], rank[j + 1]);
        std::swap(index[j], index[j + 1]);
        ++swaps;
      }
    }
  } else {
    for (int j = hi; j >= lo && j - 1 >= 1; --j) {
      if (rank[j] < rank[j - 1]) {
        std::swap(rank[j], rank[j - 1]);
        std::swap(index[j], index[j - 1]);
        ++swaps;
      }
    }
  }
  return swaps;
}

// Both ways of a pass (the blocks where the processor has them) against the rule, forward and
// backward, over ranks with few values (many equal, which are never exchanged) and many, from
// slots far out of order to nearly sorted ones, for bounds of every kind: a pass shorter than a
// block, blocks and a few slots more, bounds at the ends of the index.
TEST(NeighbourPass, BothWaysKeepTheRule) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const int n = 1 + static_cast<int>(random() % 60);
    const int values = round % 3 == 0 ? 3 : 40000;
    std::vector<int> rank(static_cast<size_t>(n) + 1, 0);
    std::vector<int16_t> index(static_cast<size_t>(n) + 1, 0);
    for (int k = 1; k <= n; ++k) {
      rank[k] = round % 4 == 1 ? k * 3 + static_cast<int>(random() % 7)
                               : static_cast<int>(random() % values);
      index[k] = static_cast<int16_t>(k);
    }
    // as the sorts' bounds stand: 1 <= LO, HI <= N, LO above HI at the end
    const int lo = 1 + static_cast<int>(random() % static_cast<unsigned>(n + 1));
    const int hi = std::min(n, lo - 1 + static_cast<int>(random() % static_cast<unsigned>(n + 1)));
    for (const bool below : {false, true}) {
      std::vector<int> ruleRank = rank;
      std::vector<int16_t> ruleIndex = index;
      const int ruleSwaps = below ? passByRule<true>(ruleRank, ruleIndex, n, lo, hi)
                                  : passByRule<false>(ruleRank, ruleIndex, n, lo, hi);
      for (const bool blocks : {false, true}) {
        if (blocks && !catalog::neighbourBlocksAvailable()) continue;
        std::vector<int> r = rank;
        std::vector<int16_t> x = index;
        const catalog::Slots s{x.data(), r.data(), n};
        int swaps = 0;
        if (blocks) {
          swaps = below ? catalog::neighbourPassByBlocks<true>(s, lo, hi)
                        : catalog::neighbourPassByBlocks<false>(s, lo, hi);
        } else {
          swaps = below ? catalog::neighbourPassByCarries<true>(s, lo, hi)
                        : catalog::neighbourPassByCarries<false>(s, lo, hi);
        }
        const std::string what = "n " + std::to_string(n) + " lo " + std::to_string(lo) + " hi " +
                                 std::to_string(hi) + (below ? " backward" : " forward") +
                                 (blocks ? " blocks" : " carries");
        EXPECT_EQ(swaps, ruleSwaps) << what;
        EXPECT_EQ(r, ruleRank) << what;
        EXPECT_EQ(x, ruleIndex) << what;
      }
    }
  }
}

// --- full sorts of two and three records ------------------------------------------------------

struct SmallSortCase {
  const char* name;
  Lines lines;             // the lines of disk "Disk #  1"
  std::vector<int> order;  // sort index after the sort
  Lines progress;          // rows 2 to 4 from column 55
  Lines listing;           // rows 5 on
};

TEST(FullSort, TwoAndThreeRecordsNeverLookOutsideTheIndex) {
  const std::string alpha = fileLine("ALPHA", "COM", "2"), zeta = fileLine("ZETA", "COM", "1");
  const std::vector<SmallSortCase> cases = {
      {"two records",
       {alpha},
       {2, 1},
       {"   1    2    1 10:20:30", "   1    2    0 10:20:30", "   1    2    0 10:20:30"},
       {sortedLine(1, 2, alpha, 1)}},
      {"three records",
       {zeta, alpha},
       {3, 1, 2},
       {"   2    3    2 10:20:30", "   2    3    0 10:20:30", "   2    3    0 10:20:30"},
       {sortedLine(1, 3, alpha, 2), sortedLine(3, 2, zeta, 1)}},
  };
  for (const SmallSortCase& c : cases) {
    Analysis a;
    a.disk("Disk #  1", c.lines);
    askSort(a, 0, 0);
    catalog::runSteps(a.st, StepEntry::SortEntry);
    EXPECT_EQ(sortOrder(a), c.order) << c.name;
    EXPECT_EQ(a.rowFrom(1, 30), "FULL SORT 10:20:30") << c.name;
    for (int r = 2; r <= 4; ++r) EXPECT_EQ(a.rowFrom(r, 55), c.progress[r - 2]) << c.name;
    for (size_t i = 0; i < c.listing.size(); ++i) {
      EXPECT_EQ(a.row(5 + static_cast<int>(i)), c.listing[i]) << c.name;
    }
    EXPECT_EQ(a.row(5 + static_cast<int>(c.listing.size())), "") << c.name;
  }
}

TEST(FullSort, ClosingPassThatExchangesStartsTheCyclesAgain) {
  // Keys H (the header), A, C, E, D, F, B, G. Cycle 1 (F .9025): HI 7, forward (1,7), (4,7),
  // (6,7) exchange, LO 2, backward (2,1) exchanges: 4. Cycle 2 (F .8145): HI 6, LO 3, nothing.
  // Closing pass: HI 5, (4,5) exchanges D and H, so cycle 3 (F .6634) runs: HI stays 5 (LO + 2
  // is not below it), LO 4, nothing; its line (pass 7) and the second closing pass's (pass 8)
  // both go to row 1.
  Analysis a;
  Lines lines;
  for (const char* k : {"A", "C", "E", "D", "F", "B", "G"}) lines.push_back(pad40(k));
  a.disk("Disk #  1", lines);
  askSort(a, 0, 0);
  catalog::sortEntry(a.st);
  EXPECT_EQ(sortOrder(a), (std::vector<int>{2, 7, 3, 5, 1, 4, 6, 8}));
  EXPECT_EQ(a.rowFrom(1, 55), "   4    5    0 10:20:30");
  EXPECT_EQ(a.rowFrom(2, 55), "   2    7    4 10:20:30");
  EXPECT_EQ(a.rowFrom(3, 55), "   3    6    0 10:20:30");
  EXPECT_EQ(a.rowFrom(4, 55), "   3    5    1 10:20:30");
}

// Catalogues of 2 to 41 records in falling, rising-with-one-late and scattered key order: the
// sort ends with every record in key order, the passes compare neighbours several at a time
// and a pair out of order at any place is found.
TEST(FullSort, EveryLengthEndsInKeyOrder) {
  for (int lines = 1; lines <= 40; ++lines) {
    for (int pattern = 0; pattern < 3; ++pattern) {
      Lines texts;
      for (int i = 0; i < lines; ++i) {
        const int key = pattern == 0   ? lines - i
                        : pattern == 1 ? (i == lines - 1 ? 0 : i + 1)
                                       : (i * 17 + 5) % 23;
        texts.push_back(
            pad40("K" + analysis_test::right(std::to_string(key), 3) + "." + std::to_string(i)));
      }
      Analysis a;
      a.disk("Disk #  1", texts);
      askSort(a, 0, 0);
      catalog::sortEntry(a.st);
      const std::vector<int> order = sortOrder(a);
      std::vector<std::string> sorted;
      for (int k : order) {
        sorted.emplace_back(catalog::recordText(a.con(), a.st.store, k));
      }
      EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()))
          << lines << " lines, pattern " << pattern;
      std::vector<int> all = order;
      std::sort(all.begin(), all.end());
      for (int k = 1; k <= lines + 1; ++k) ASSERT_EQ(all[k - 1], k) << lines << " " << pattern;
    }
  }
}

TEST(FullSort, TitleAndProgressInBlackOnGrey) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("ALPHA", "COM", "2")});
  askSort(a, 0, 0);
  catalog::sortEntry(a.st);
  EXPECT_EQ(a.con().screen().at(1, 30).fg, 0);
  EXPECT_EQ(a.con().screen().at(1, 30).bg, 7);
  EXPECT_EQ(a.con().screen().at(2, 55).bg, 7);
}

// --- field and two-field sorts ----------------------------------------------------------------

TEST(FieldSort, OnTheExtensionColumns) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("CHESS", "EXE", "1"), fileLine("GO", "COM", "1"),
                       fileLine("README", "TXT", "1"), summaryLine("003", "9")});
  askSort(a, 10, 12);
  EXPECT_EQ(catalog::sortEntry(a.st), StepEntry::SortedListing);
  EXPECT_EQ(a.rowFrom(1, 30), "FIELD SORT 10:20:30");
  // Keys: the header's blanks (KATUVB: nothing), "EXE", "COM", "TXT" and "s) ".
  EXPECT_EQ(sortOrder(a), (std::vector<int>{1, 3, 2, 4, 5}));
}

TEST(FieldSort, EqualKeysAndTheBoundsWorkedByHand) {
  // Keys D, B, B (column 1). Cycle 1: HI 2, forward (1,2) and (2,3) exchange, LO 2, backward
  // (2,1) finds two equal keys; cycle 2: HI 1, LO 3, nothing to compare; closing pass empty.
  Analysis a;
  const std::string b1 = fileLine("B1", "COM", "1"), b2 = fileLine("B2", "COM", "1");
  a.disk("Disk #  1", {b1, b2});
  askSort(a, 1, 1);
  catalog::runSteps(a.st, StepEntry::SortEntry);
  EXPECT_EQ(sortOrder(a), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(a.rowFrom(2, 55), "   2    2    2 10:20:30");
  EXPECT_EQ(a.rowFrom(3, 55), "   3    1    0 10:20:30");
  EXPECT_EQ(a.row(4), sortedLine(1, 2, b1, 1));
  EXPECT_EQ(a.row(5), sortedLine(2, 3, b2, 2));
  EXPECT_EQ(a.row(6), "");
}

TEST(FieldSort, StartAndLengthRoundedHalvesAway) {
  // Each choice names the extension columns 10 to 12: 9.5 rounds to 10, a length of 2.9 or 2.5
  // to 3. Cut down instead, 9.5 to 11.4 would compare columns 9 and 10.
  const std::vector<std::pair<float, float>> choices = {{10, 12}, {9.5f, 11.4f}, {10, 11.5f}};
  for (const auto& [start, stop] : choices) {
    Analysis a;
    a.disk("Disk #  1", {fileLine("CHESS", "EXE", "1"), fileLine("GO", "COM", "1"),
                         fileLine("README", "TXT", "1"), summaryLine("003", "9")});
    askSort(a, start, stop);
    catalog::sortEntry(a.st);
    EXPECT_EQ(sortOrder(a), (std::vector<int>{1, 3, 2, 4, 5})) << start << " to " << stop;
  }
}

TEST(TwoFieldSort, TimeThenSize) {
  Analysis a;
  a.disk("Disk #  1",
         {fileLine("A", "COM", "500", "03-14-86", "10:00a"),
          fileLine("B", "COM", "900", "03-14-86", "9:00a"),
          fileLine("C", "COM", "100", "03-14-86", "10:00a"), summaryLine("003", "250000")});
  askSort(a, 34, 39, 14, 21);
  catalog::sortEntry(a.st);
  EXPECT_EQ(a.rowFrom(1, 30), "TWO FIELD SORT 10:20:30");
  EXPECT_EQ(sortOrder(a), (std::vector<int>{1, 5, 3, 4, 2}));
}

// --- pre-placement ------------------------------------------------------------------------------

// A disk of n records: the header and n - 1 lines beginning with a blank, all keys empty
// (field 1 starts at column 45, its stop replaced by 39).
void blankLines(Analysis& a, int n) {
  Lines lines;
  for (int k = 2; k <= n; ++k) lines.push_back(pad40(" LINE " + std::to_string(k)));
  a.disk("Disk #  1", lines);
  askSort(a, 45, 39);
}

TEST(PrePlacement, NotBelow201Records) {
  Analysis a;
  blankLines(a, 200);
  catalog::sortEntry(a.st);
  const std::vector<int> order = sortOrder(a);
  for (int p = 1; p <= 200; ++p) ASSERT_EQ(order[p - 1], p) << "position " << p;
}

TEST(PrePlacement, From201RecordsByTheCharacterCode) {
  // Record 1 ("D", 68): T = 201 * 68 / 100 + 100 / 201 + 1 = 138.18, so slots 1 and 138
  // change places; record 2 (blank, 32): T = 64.32 + 0.995 + 1 = 66.3; record 3: 66.8 -> 67.
  // No later record reaches a slot below 67, and with every key empty the sort moves nothing.
  Analysis a;
  blankLines(a, 201);
  catalog::sortEntry(a.st);
  const std::vector<int> order = sortOrder(a);
  EXPECT_EQ(order[0], 138);
  EXPECT_EQ(order[1], 66);
  EXPECT_EQ(order[2], 67);
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (int p = 1; p <= 201; ++p) ASSERT_EQ(sorted[p - 1], p);
}

TEST(PrePlacement, CharacterCountedFromTheEndWhenField1StartsBeyondColumn1) {
  // Field 1 starts at 5 (its length -1 gives every record an empty key), so c is the 5th
  // character from the end: a blank for the header (record 1), "z" (column 36) for the lines,
  // not their "D" or "E" in columns 1 and 5. Record 1: T = 201 * 32 / 100 + 100 / 201 + 1 =
  // 65.8 -> 66. Record 2: 245.22 + 0.995 + 1 -> 247 -> 222 -> 200. Record 3: 247.7 -> 248 ->
  // 223 -> 201. Record 4: 248.2 -> 248 -> 223 -> 201, taking record 3 from slot 201.
  Analysis a;
  Lines lines;
  for (int k = 2; k <= 201; ++k) {
    std::string line = pad40(" LINE " + std::to_string(k));
    line[35] = 'z';
    lines.push_back(line);
  }
  a.disk("Disk #  1", lines);
  askSort(a, 5, 3);
  catalog::sortEntry(a.st);
  const std::vector<int> order = sortOrder(a);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4),
            (std::vector<int>{66, 200, 201, 3}));
}

// --- sorted listing ----------------------------------------------------------------------------

TEST(SortedListing, FormFeedAtMultiplesOfThePageUnlessAHeaderStandsThere) {
  Analysis a;
  const std::string x = fileLine("A", "COM", "1"), y = fileLine("B", "COM", "1");
  const std::string z = fileLine("C", "COM", "1");
  a.disk("Disk #  1", {x, y});
  a.disk("Disk #  2", {z});
  a.lookup();
  for (int p = 1; p <= 5; ++p) a.st.store.sortIndex[p] = static_cast<int16_t>(p);
  a.st.settings.printerOn = true;
  a.st.settings.linesPerPage = 2;
  EXPECT_EQ(catalog::sortedListing(a.st), StepEntry::EndOfRun);
  const std::string rec = kB ? "  Rec:   " : "  Rec:  ";
  EXPECT_EQ(a.printerLines(), (Lines{"\f", "   2    2 " + x + "Disk #  1" + rec + "1",
                                     "   3    3 " + y + "Disk #  1" + rec + "2",
                                     "   5    5 " + z + "Disk #  2" + rec + "1"}));
  EXPECT_EQ(a.row(1), sortedLine(2, 2, x, 1));
  EXPECT_EQ(a.row(3), "   5    5 " + z + "Disk #  2  Rec:  1");
  EXPECT_EQ(a.con().screen().at(1, 1).fg, 7);
}

TEST(SortedListing, MarkedRecordsShowTheirSign) {
  Analysis a;
  const std::string x = fileLine("A", "COM", "1");
  a.disk("Disk #  1", {x, x});
  a.lookup();
  for (int p = 1; p <= 3; ++p) a.st.store.sortIndex[p] = static_cast<int16_t>(p);
  a.st.store.entryNumber[3] = -2;
  catalog::sortedListing(a.st);
  EXPECT_EQ(a.row(2), sortedLine(3, 3, x, -2));
}

TEST(SortedListing, RSortsAgainFromRecordNumberOrder) {
  Analysis a;
  const std::string b = fileLine("B", "COM", "1"), c = fileLine("A", "COM", "1");
  a.disk("Disk #  1", {b, c});
  askSort(a, 45, 39);  // empty keys: the sort moves nothing
  a.st.store.sortIndex[1] = 3;
  a.st.store.sortIndex[2] = 2;
  a.st.store.sortIndex[3] = 1;
  a.keys().pressAtPoll(2, "x");  // at position 2
  a.keys().answer("R");
  catalog::runSteps(a.st, StepEntry::SortedListing);
  EXPECT_EQ(sortOrder(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(a.rowFrom(1, 30).substr(0, 19), "FIELD SORT 10:20:30");
  EXPECT_EQ(a.rowFrom(2, 55), "   2    2    0 10:20:30");
  EXPECT_EQ(a.row(3), sortedLine(2, 2, b, 1));
  EXPECT_EQ(a.row(4), sortedLine(3, 3, c, 2));
}

TEST(FullSort, GInTheMenuListsTheIndexAsTheSortLeftIt) {
  // Keys D, Z, C, A. Cycle 1: HI 3; forward (1,3), (2,3), (3,4) all exchange; LO 2; backward
  // (3,2) and (2,1) exchange: slots 4, 3, 1, 2 and five exchanges. The menu opens at its poll.
  Analysis a;
  const std::string z = fileLine("Z", "COM", "1"), c = fileLine("C", "COM", "1");
  const std::string x = fileLine("A", "COM", "1");
  a.disk("Disk #  1", {z, c, x});
  askSort(a, 0, 0);
  a.keys().pressAtPoll(1, "x");
  a.keys().answer("G");
  catalog::runSteps(a.st, StepEntry::SortEntry);
  EXPECT_EQ(sortOrder(a), (std::vector<int>{4, 3, 1, 2}));
  EXPECT_EQ(a.rowFrom(2, 55), "   2    3    5 10:20:30");
  EXPECT_EQ(a.rowFrom(3, 55), "");  // no second cycle
  EXPECT_EQ(a.row(18), sortedLine(1, 4, x, 3));
  EXPECT_EQ(a.row(19), sortedLine(2, 3, c, 2));
  EXPECT_EQ(a.row(20), sortedLine(4, 2, z, 1));
  EXPECT_EQ(a.row(21), "");
}

TEST(FullSort, NoPollAfterTheClosingPass) {
  // Two records: cycles 1 and 2 poll (polls 1 and 2), the closing pass does not, so poll 3 is
  // the sorted listing's at position 1, where G ends the run before any line is listed.
  Analysis a;
  a.disk("Disk #  1", {fileLine("ALPHA", "COM", "2")});
  askSort(a, 0, 0);
  a.keys().pressAtPoll(3, "x");
  a.keys().answer("G");
  catalog::runSteps(a.st, StepEntry::SortEntry);
  EXPECT_EQ(a.st.stepNumber, catalog::kHaltSortedListing);
  EXPECT_EQ(a.rowFrom(4, 55), "   1    2    0 10:20:30");  // the closing pass's line
  for (int r = 18; r <= 25; ++r) EXPECT_EQ(a.row(r), "") << "row " << r;
}

TEST(SortedListing, PollBeforeTheHeaderTest) {
  // Position 1 holds the header and still polls; poll 2 is at position 2, before its line, so
  // P there puts positions 2 and 3 on the printer.
  Analysis a;
  const std::string x = fileLine("A", "COM", "1"), y = fileLine("B", "COM", "1");
  a.disk("Disk #  1", {x, y});
  a.lookup();
  for (int p = 1; p <= 3; ++p) a.st.store.sortIndex[p] = static_cast<int16_t>(p);
  a.keys().pressAtPoll(2, "x");
  a.keys().answer("P");
  catalog::sortedListing(a.st);
  const std::string rec = kB ? "  Rec:   " : "  Rec:  ";
  EXPECT_EQ(a.printerLines(), (Lines{"   2    2 " + x + "Disk #  1" + rec + "1",
                                     "   3    3 " + y + "Disk #  1" + rec + "2"}));
}

TEST(SortEntry, NoSortUnlessExactlyY) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("A", "COM", "1")});
  a.lookup();
  a.st.settings.sortAnswer = "y";
  EXPECT_EQ(catalog::sortEntry(a.st), StepEntry::EndOfRun);
  EXPECT_EQ(a.row(1), "");
}

}  // namespace
