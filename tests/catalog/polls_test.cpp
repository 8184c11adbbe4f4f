// Where the duplicate check and the combinations report poll the keyboard, and how often: a key
// gated to the n-th poll opens the halt menu, PO switches the printer off there, and the printer
// then holds exactly what was reported before that poll.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/catalog/analysis_support.h"

namespace {

using analysis_test::Analysis;
using analysis_test::fileLine;
using analysis_test::summaryLine;
using Lines = std::vector<std::string>;

// --- duplicate check -------------------------------------------------------------------------

const std::string kA = fileLine("A", "COM", "1");
const std::string kB = fileLine("B", "COM", "2");
const std::string kC = fileLine("C", "COM", "3");
const std::string kD = fileLine("D", "COM", "4");

// One disk: record 1 its header, records 2 to 9 hold A B A C B A C D (entry numbers 1 to 8).
void interleaved(Analysis& a) {
  a.disk("Disk #  1", {kA, kB, kA, kC, kB, kA, kC, kD});
  a.lookup();
  a.st.settings.duplicatesAnswer = "Y";
  a.st.settings.printerOn = true;
}

// The printer line of the pair (first copy with entry number e, later copy with entry f).
std::string pairLine(const std::string& text, int e, int f) {
  return text + " Disk #  1 Rec:" + analysis_test::right(std::to_string(e), 4) +
         " =Disk #  1 Rec:" + analysis_test::right("-" + std::to_string(f), 4);
}

TEST(DuplicateCheckPolls, OnePollPerRecordAfterItsComparisons) {
  // Record 2 (A) reports records 4 and 7 before poll 2, record 3 (B) reports 6 before poll 3,
  // record 4 (A again) finds 7 marked already, record 5 (C) reports 8 before poll 5.
  const Lines pairs = {pairLine(kA, 1, 3), pairLine(kA, 1, 6), pairLine(kB, 2, 5),
                       pairLine(kC, 4, 7)};
  const size_t printedBefore[] = {0, 0, 2, 3, 3, 4, 4, 4, 4, 4};  // pairs printed at poll 1..9
  for (int poll = 1; poll <= 9; ++poll) {
    Analysis a;
    interleaved(a);
    a.keys().pressAtPoll(poll, "x");
    a.keys().answer("PO");
    catalog::duplicateCheck(a.st);
    Lines expected = {"\f"};
    expected.insert(expected.end(), pairs.begin(), pairs.begin() + printedBefore[poll]);
    EXPECT_EQ(a.printerLines(), expected) << "key at poll " << poll;
    EXPECT_EQ(a.keys().polls(), 9) << "key at poll " << poll;
    EXPECT_FALSE(a.keys().keysLeft()) << "key at poll " << poll;
    // The marks are the same wherever the menu opened.
    for (int k : {4, 6, 7, 8}) EXPECT_LT(a.st.store.entryNumber[k], 0) << k << " " << poll;
    for (int k : {2, 3, 5, 9}) EXPECT_GT(a.st.store.entryNumber[k], 0) << k << " " << poll;
  }
}

TEST(DuplicateCheckPolls, SecondPassStillPollsOncePerRecord) {
  Analysis a;
  interleaved(a);
  catalog::duplicateCheck(a.st);
  const std::string first = a.tc.printer;
  catalog::duplicateCheck(a.st);
  EXPECT_EQ(a.keys().polls(), 18);
  EXPECT_EQ(a.tc.printer, first + "\f\r\n");  // every later copy is marked: nothing new
}

TEST(DuplicateCheckPolls, AMarkedCopyIsSkippedButStillComparedAsTheFirst) {
  // Record 4 (A) is marked before the check: record 2 reports only 7; record 4, marked, is
  // still compared with the records after it, but 7 is marked by then.
  Analysis a;
  interleaved(a);
  a.st.store.entryNumber[4] = -3;
  a.keys().pressAtPoll(3, "x");
  a.keys().answer("PO");
  catalog::duplicateCheck(a.st);
  EXPECT_EQ(a.printerLines(), (Lines{"\f", pairLine(kA, 1, 6), pairLine(kB, 2, 5)}));
  EXPECT_EQ(a.keys().polls(), 9);
}

// --- combinations report -----------------------------------------------------------------------

// Four disks (free / used): 250000 / 100, 10 / 200, 300000 / 300, 5 / 400. Of the pairs (1, 2),
// (1, 3), (1, 4), (2, 3), (2, 4), (3, 4) the first three and the last fit.
void fourDisks(Analysis& a) {
  const char* freeBytes[] = {"250000", "10", "300000", "5"};
  const char* used[] = {"100", "200", "300", "400"};
  for (int d = 0; d < 4; ++d) {
    a.disk("Disk #  " + std::to_string(d + 1),
           {fileLine("F", "DAT", used[d]), summaryLine("001", freeBytes[d])});
  }
  a.st.settings.combinationsAnswer = "Y";
  a.st.settings.printerOn = true;
}

// The printer lines after the page break that opens the report.
Lines reportLines(const Analysis& a) {
  const Lines lines = a.printerLines();
  auto start = std::find(lines.begin(), lines.end(), "\f");
  if (start == lines.end()) return {"<no page break>"};
  return Lines(start + 1, lines.end());
}

TEST(CombinationsPolls, OnePollBeforeEachPair) {
  const Lines fits = {
      "Disk   1 has 250000 bytes free can fit Disk   2 using    200 bytes  ",
      "Disk   1 has 250000 bytes free can fit Disk   3 using    300 bytes  ",
      "Disk   1 has 250000 bytes free can fit Disk   4 using    400 bytes  ",
      "Disk   3 has 300000 bytes free can fit Disk   4 using    400 bytes  ",
  };
  const size_t printedBefore[] = {0, 0, 1, 2, 3, 3, 3};  // pairs printed at poll 1..6
  for (int poll = 1; poll <= 6; ++poll) {
    Analysis a;
    fourDisks(a);
    a.keys().pressAtPoll(poll, "x");
    a.keys().answer("PO");
    catalog::diskSummary(a.st);
    EXPECT_EQ(reportLines(a), Lines(fits.begin(), fits.begin() + printedBefore[poll]))
        << "key at poll " << poll;
    EXPECT_EQ(a.keys().polls(), 6) << "key at poll " << poll;
    EXPECT_FALSE(a.keys().keysLeft()) << "key at poll " << poll;
  }
}

TEST(CombinationsPolls, OnePollPerPairWhetherItFitsOrNot) {
  // 25 disks, none fitting into another: 300 pairs, 300 polls, no line.
  Analysis a;
  for (int d = 1; d <= 25; ++d) {
    a.disk("Disk #" + std::to_string(d), {fileLine("F", "DAT", "900"), summaryLine("001", "1")});
  }
  a.st.settings.combinationsAnswer = "Y";
  a.st.settings.printerOn = true;
  catalog::diskSummary(a.st);
  EXPECT_EQ(a.keys().polls(), 300);
  EXPECT_EQ(reportLines(a), Lines{});
}

TEST(CombinationsPolls, NoPollWithoutTheReport) {
  Analysis a;
  fourDisks(a);
  a.st.settings.combinationsAnswer = "N";
  catalog::diskSummary(a.st);
  EXPECT_EQ(a.keys().polls(), 0);
}

}  // namespace
