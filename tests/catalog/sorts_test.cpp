// The sorts and the sorted listing: bounds, gaps and partners worked through by hand for small
// catalogues, the pre-placement, the progress lines, the listing and the halt menu's jumps.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/catalog/analysis_support.h"

namespace {

using analysis_test::Analysis;
using analysis_test::fileLine;
using analysis_test::pad40;
using analysis_test::summaryLine;
using catalog::StepEntry;
using Lines = std::vector<std::string>;

const bool kB = catalog::kEdition == catalog::Edition::Katuvb;

// The sort index slots 1 to N.
std::vector<int> sortOrder(const Analysis& a) {
  const int n = catalog::recordCount(a.st.store);
  return std::vector<int>(a.st.store.sortIndex.begin() + 1, a.st.store.sortIndex.begin() + n + 1);
}

// The screen line of position p holding record i of disk 1 with entry number e.
std::string sortedLine(int p, int i, const std::string& text, int e) {
  return analysis_test::right(std::to_string(p), 4) + " " +
         analysis_test::right(std::to_string(i), 4) + " " + text +
         "Disk #  1  Rec:" + analysis_test::right(std::to_string(e), 3);
}

// A run with sorting asked for and the given field choice.
void askSort(Analysis& a, float start1, float stop1, float start2 = 0, float stop2 = 0) {
  a.lookup();
  a.st.settings.sortAnswer = "Y";
  a.st.fields = {start1, stop1, start2, stop2};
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

TEST(TwoFieldSort, JoinedKeysCompareAsOneText) {
  if (!kB) GTEST_SKIP() << "KATUVC texts are all 40 characters";
  // Field 1 is columns 40 to 42, field 2 column 1: record 2 gives "x" + "z", record 3 (41
  // characters) "xy" + "b"; "xyb" comes before "xz".
  Analysis a;
  a.disk("Disk #  1", {"z" + std::string(38, '.') + "x", "b" + std::string(38, '.') + "xy"});
  askSort(a, 40, 42, 1, 1);
  catalog::sortEntry(a.st);
  EXPECT_EQ(sortOrder(a), (std::vector<int>{1, 3, 2}));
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

// --- sorted listing ----------------------------------------------------------------------------

TEST(SortedListing, FormFeedAtMultiplesOfThePageUnlessAHeaderStandsThere) {
  Analysis a;
  const std::string x = fileLine("A", "COM", "1"), y = fileLine("B", "COM", "1");
  const std::string z = fileLine("C", "COM", "1");
  a.disk("Disk #  1", {x, y});
  a.disk("Disk #  2", {z});
  a.lookup();
  for (int p = 1; p <= 5; ++p) a.st.store.sortIndex[p] = static_cast<int16_t>(p);
  a.st.settings.printerFlag = 1;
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

TEST(SortEntry, NoSortUnlessExactlyY) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("A", "COM", "1")});
  a.lookup();
  a.st.settings.sortAnswer = "y";
  EXPECT_EQ(catalog::sortEntry(a.st), StepEntry::EndOfRun);
  EXPECT_EQ(a.row(1), "");
}

}  // namespace
