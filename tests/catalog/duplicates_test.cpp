// The duplicate check and the all-records listing: report lines, marks, printer pages and the
// legend.
#include <gtest/gtest.h>

#include "tests/catalog/analysis_support.h"

namespace {

using analysis_test::Analysis;
using analysis_test::fileLine;
using analysis_test::pad40;
using analysis_test::right;
using analysis_test::summaryLine;
using catalog::StepEntry;
using Lines = std::vector<std::string>;

const bool kB = catalog::kEdition == catalog::Edition::Katuvb;
const std::string kSame = fileLine("SAME", "TXT", "100");
const std::string kLegend = "* Duplicated on previous disk ";

// One disk "Disk #  1" whose records 2 to 21 hold distinct texts except 5, 9 and 20.
void fiveNineTwenty(Analysis& a) {
  std::vector<std::string> lines;
  for (int k = 2; k <= 21; ++k) {
    const bool same = k == 5 || k == 9 || k == 20;
    lines.push_back(same ? kSame : fileLine("F" + std::to_string(k), "DAT", std::to_string(k)));
  }
  a.disk("Disk #  1", lines);
  a.lookup();
}

TEST(DuplicateCheck, ThreeCopiesGiveTwoLinesWithTheFirst) {
  Analysis a;
  fiveNineTwenty(a);
  a.st.settings.duplicatesAnswer = "Y";
  a.st.settings.printerOn = true;
  EXPECT_EQ(catalog::duplicateCheck(a.st), StepEntry::AllRecordsListing);
  // The screen shows the later entry number still positive, the printer with its mark.
  EXPECT_EQ(a.row(1), kSame + " Disk #  1 Rec:  4 =Disk #  1 Rec:  8");
  EXPECT_EQ(a.row(2), kSame + " Disk #  1 Rec:  4 =Disk #  1 Rec: 19");
  EXPECT_EQ(a.row(3), "");
  EXPECT_EQ(a.printerLines(), (Lines{"\f", kSame + " Disk #  1 Rec:   4 =Disk #  1 Rec:  -8",
                                     kSame + " Disk #  1 Rec:   4 =Disk #  1 Rec: -19"}));
  for (int k = 1; k <= 21; ++k) {
    const int16_t expected = k == 1 ? 0 : (k == 9 || k == 20) ? -(k - 1) : k - 1;
    EXPECT_EQ(a.st.store.entryNumber[k], expected) << "record " << k;
  }
}

TEST(DuplicateCheck, FormFeedAfterEveryPageOfReportLines) {
  Analysis a;
  a.disk("Disk #  1", Lines(7, kSame));  // records 2 to 8: six later copies of record 2
  a.lookup();
  a.st.settings.duplicatesAnswer = "Y";
  a.st.settings.printerOn = true;
  a.st.settings.linesPerPage = 3;
  catalog::duplicateCheck(a.st);
  const Lines lines = a.printerLines();
  ASSERT_EQ(lines.size(), 9u);
  for (size_t i : {0u, 4u, 8u}) EXPECT_EQ(lines[i], "\f") << i;
  EXPECT_EQ(lines[1], kSame + " Disk #  1 Rec:   1 =Disk #  1 Rec:  -2");
  EXPECT_EQ(lines[7], kSame + " Disk #  1 Rec:   1 =Disk #  1 Rec:  -7");
}

TEST(DuplicateCheck, ReportStartsOnANewPageEvenWithoutDuplicates) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("A", "COM", "1"), fileLine("B", "COM", "1")});
  a.lookup();
  a.st.settings.duplicatesAnswer = "Y";
  a.st.settings.printerOn = true;
  catalog::duplicateCheck(a.st);
  EXPECT_EQ(a.tc.printer, "\f\r\n");
  EXPECT_EQ(a.row(1), "");
}

TEST(DuplicateCheck, SkippedUnlessExactlyY) {
  Analysis a;
  fiveNineTwenty(a);
  a.st.settings.duplicatesAnswer = "y";
  a.st.settings.printerOn = true;
  EXPECT_EQ(catalog::duplicateCheck(a.st), StepEntry::AllRecordsListing);
  EXPECT_EQ(a.tc.printer, "");
  EXPECT_EQ(a.st.store.entryNumber[9], 8);
}

TEST(DuplicateCheck, PollAfterTheComparisonsOfEachRecord) {
  // Records 2 and 3 hold X, 4 and 5 hold Y. Poll 2 comes after record 2 has been compared with
  // every later one, so its pair is printed before PO switches the printer off; (4, 5) is not.
  Analysis a;
  const std::string x = fileLine("X", "COM", "1"), y = fileLine("Y", "COM", "1");
  a.disk("Disk #  1", {x, x, y, y});
  a.lookup();
  a.st.settings.duplicatesAnswer = "Y";
  a.st.settings.printerOn = true;
  a.keys().pressAtPoll(2, "x");
  a.keys().answer("PO");
  catalog::duplicateCheck(a.st);
  EXPECT_EQ(a.printerLines(), (Lines{"\f", x + " Disk #  1 Rec:   1 =Disk #  1 Rec:  -2"}));
  EXPECT_EQ(a.row(1), x + " Disk #  1 Rec:  1 =Disk #  1 Rec:  2");
  EXPECT_EQ(a.row(18), y + " Disk #  1 Rec:  3 =Disk #  1 Rec:  4");
  EXPECT_EQ(a.st.store.entryNumber[5], -4);
}

TEST(DuplicateCheck, EqualSummaryLinesOfTwoDisks) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("A", "COM", "1"), summaryLine("001", "500")});
  a.disk("Disk #  2", {fileLine("B", "COM", "1"), summaryLine("001", "500")});
  a.lookup();
  a.st.settings.duplicatesAnswer = "Y";
  catalog::duplicateCheck(a.st);
  EXPECT_EQ(a.row(1), summaryLine("001", "500") + " Disk #  1 Rec:602 =Disk #  2 Rec:602");
  EXPECT_EQ(a.st.store.entryNumber[6], -602);
}

// --- all-records listing -------------------------------------------------------------------

// The listed form of a record of disk n with entry number e: on the screen, or on the printer
// where KATUVB gives the entry number four positions.
std::string listed(const std::string& text, int n, int e, bool printer = false) {
  const size_t width = printer && kB ? 4 : 3;
  std::string line =
      text + " Disk #  " + std::to_string(n) + "  Rec:" + right(std::to_string(e), width);
  return e < 0 ? line + " *" : line;
}

// A disk header text as the store gives it back: KATUVC pads it to 40 characters.
std::string header(const std::string& text) {
  return kB ? text : pad40(text);
}

TEST(AllRecordsListing, ScreenForm) {
  Analysis a;
  const std::string x = fileLine("A", "COM", "1"), y = fileLine("B", "COM", "2");
  a.disk("Disk #  1", {x, y, summaryLine("002", "9")});
  a.lookup();
  a.st.store.entryNumber[3] = -2;
  a.st.settings.listingAnswer = "Y";
  EXPECT_EQ(catalog::allRecordsListing(a.st), StepEntry::SortEntry);
  const Lines expected = {"",
                          "",
                          std::string(60, '='),
                          "Disk #  1",
                          "",
                          listed(x, 1, 1),
                          listed(y, 1, -2),
                          listed(summaryLine("002", "9"), 1, 603),
                          std::string(30, '='),
                          "* Duplicated on previous disk",
                          ""};
  for (int r = 1; r <= 11; ++r) EXPECT_EQ(a.row(r), expected[r - 1]) << "row " << r;
  EXPECT_EQ(a.tc.printer, "");
}

TEST(AllRecordsListing, MarkedSummaryLineDoesNotFitItsField) {
  Analysis a;
  std::vector<std::string> lines(11, fileLine("A", "COM", "1"));
  lines.push_back(summaryLine("011", "9"));
  a.disk("Disk #  1", lines);
  a.lookup();
  a.st.store.entryNumber[13] = -612;
  a.st.settings.listingAnswer = "Y";
  catalog::allRecordsListing(a.st);
  EXPECT_EQ(a.row(17), summaryLine("011", "9") + " Disk #  1  Rec:%-612 *");
}

TEST(AllRecordsListing, SkippedUnlessExactlyY) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("A", "COM", "1")});
  a.lookup();
  a.st.settings.printerOn = true;
  a.st.settings.listingAnswer = "N";
  EXPECT_EQ(catalog::allRecordsListing(a.st), StepEntry::SortEntry);
  EXPECT_EQ(a.row(1), "");
  EXPECT_EQ(a.tc.printer, "");
}

// Disk 1: header, 3 files, summary (records 1-5); disk 2: header, 2 files, summary (6-9);
// disk 3: header, 4 files, summary (10-15).
void threeBlocks(Analysis& a) {
  a.disk("Disk #  1", {fileLine("A1", "COM", "1"), fileLine("A2", "COM", "1"),
                       fileLine("A3", "COM", "1"), summaryLine("003", "9")});
  a.disk("Disk #  2",
         {fileLine("B1", "COM", "1"), fileLine("B2", "COM", "1"), summaryLine("002", "9")});
  a.disk("Disk #  3",
         {fileLine("C1", "COM", "1"), fileLine("C2", "COM", "1"), fileLine("C3", "COM", "1"),
          fileLine("C4", "COM", "1"), summaryLine("004", "9")});
  a.lookup();
  a.st.settings.listingAnswer = "Y";
  a.st.settings.linesPerPage = 20;
}

// The printer lines of disk block n from its header on, entry numbers from first.
Lines printedBlock(int n, const std::string& prefix, int files, int first = 1) {
  Lines lines = {std::string(60, '='), header("Disk #  " + std::to_string(n)), ""};
  for (int e = first; e <= files; ++e) {
    lines.push_back(listed(fileLine(prefix + std::to_string(e), "COM", "1"), n, e, true));
  }
  const std::string count = "00" + std::to_string(files);
  lines.push_back(listed(summaryLine(count, "9"), n, 600 + files + 1, true));
  return lines;
}

void append(Lines& to, const Lines& more) {
  to.insert(to.end(), more.begin(), more.end());
}

TEST(AllRecordsListing, PageBreakFromEachDisksFileCount) {
  Analysis a;
  threeBlocks(a);
  a.st.disks.count = 3;
  a.st.disks.fileCount = {0, 3, 2, 4};
  a.st.settings.printerOn = true;
  catalog::allRecordsListing(a.st);
  // Disk 2: 6 records passed + 2 files = 8, not above 20 - 4; disk 3: 10 + 4 = 14 is above
  // 20 - 8, so its block begins a new page.
  Lines expected = {"\f", ""};
  append(expected, printedBlock(1, "A", 3));
  expected.push_back("");
  append(expected, printedBlock(2, "B", 2));
  expected.push_back("");
  expected.push_back("\f");
  append(expected, printedBlock(3, "C", 4));
  append(expected, {std::string(40, '='), kLegend, "\f"});
  EXPECT_EQ(a.printerLines(), expected);
}

TEST(AllRecordsListing, PrinterSwitchedOnMidListing) {
  Analysis a;
  threeBlocks(a);
  a.st.disks.count = 3;
  a.st.disks.fileCount = {0, 3, 2, 9};
  a.keys().pressAtPoll(3, "x");  // the poll after record 3
  a.keys().answer("P");
  catalog::allRecordsListing(a.st);
  // The copy starts at record 4. The block counter then counts disk 2's block as the first and
  // disk 3's as the second, so the file counts 3 and 2 decide: no page break.
  Lines expected = printedBlock(1, "A", 3, 3);
  expected.erase(expected.begin(), expected.begin() + 3);
  expected.push_back("");
  append(expected, printedBlock(2, "B", 2));
  expected.push_back("");
  append(expected, printedBlock(3, "C", 4));
  append(expected, {std::string(40, '='), kLegend, "\f"});
  EXPECT_EQ(a.printerLines(), expected);
  EXPECT_TRUE(a.st.settings.printerOn);
}

}  // namespace
