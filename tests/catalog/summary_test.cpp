// The disk summary step: the table with totals and averages, the per-disk tables, the
// combinations report and its halt menu.
#include <gtest/gtest.h>

#include "tests/catalog/analysis_support.h"

namespace {

using analysis_test::Analysis;
using analysis_test::fileLine;
using analysis_test::summaryLine;
using catalog::StepEntry;
using Lines = std::vector<std::string>;

const char* const kHeading = "     Disk     Free     Used  Records";
const char* const kUnderline = "____________________________________";

// Three disks: 250000 free / 40512 used / 2 files, 300000 / 30512 / 2, 30000 / 260000 / 1.
void threeDisks(Analysis& a) {
  a.disk("Disk #  1 Volume drive A is GAMES",
         {fileLine("CHESS", "EXE", "40000"), fileLine("README", "TXT", "512"),
          summaryLine("002", "250000")});
  a.disk("Disk #  2", {fileLine("README", "TXT", "512"), fileLine("LETTER", "DOC", "30000"),
                       summaryLine("002", "300000")});
  a.disk("Disk #  3 Volume  drive A is WORK",
         {fileLine("BUDGET", "WK1", "260000"), summaryLine("001", "30000")});
}

const Lines kThreeDiskTable = {
    kHeading,
    "        1   250000    40512        2",
    "        2   300000    30512        2",
    "        3    30000   260000        1",
    kUnderline,
    "Totals      580000   331024        5",
    "Averages    193333   110341        2",
};

TEST(DiskSummary, TableOnScreenAndPrinter) {
  Analysis a;
  threeDisks(a);
  a.st.settings.printerOn = true;
  EXPECT_EQ(catalog::diskSummary(a.st), StepEntry::DuplicateCheck);
  EXPECT_EQ(a.row(1), "");
  EXPECT_EQ(a.con().screen().at(1, 36).bg, 0);  // the black bar of 36 blanks
  EXPECT_EQ(a.con().screen().at(1, 37).bg, 1);  // the cleared screen in shade + 1
  for (int r = 2; r <= 8; ++r) EXPECT_EQ(a.row(r), kThreeDiskTable[r - 2]) << "row " << r;
  EXPECT_EQ(a.printerLines(), kThreeDiskTable);
  EXPECT_EQ(a.st.disks.count, 3);
  EXPECT_EQ(a.st.disks.usedBytes[3], 260000);
  EXPECT_EQ(a.st.disks.fileCount[2], 2);
}

TEST(DiskSummary, PrinterOffPrintsNothing) {
  Analysis a;
  threeDisks(a);
  catalog::diskSummary(a.st);
  EXPECT_EQ(a.tc.printer, "");
}

// The values of single disks read from their records.
struct DiskCase {
  const char* name;
  std::vector<std::string> lines;
  double freeBytes;
  double usedBytes;
  float fileCount;
};

TEST(DiskSummary, ValuesReadFromTheRecords) {
  const std::vector<DiskCase> cases = {
      {"count 005, free 720", {summaryLine("005", "720")}, 720, 0, 5},
      {"512 + 96 + a word",
       {fileLine("A", "COM", "512"), fileLine("B", "COM", "96"), fileLine("SUBDIR", "", "<DIR>"),
        summaryLine("003", "1000")},
       1000,
       608,
       3},
      {"above single precision",
       {fileLine("BIG", "DAT", "16777217"), summaryLine("001", "16777217")},
       16777217,
       16777217,
       1},
  };
  for (const DiskCase& c : cases) {
    Analysis a;
    a.disk("Disk #  1", c.lines);
    catalog::diskSummary(a.st);
    ASSERT_EQ(a.st.disks.count, 1) << c.name;
    EXPECT_EQ(a.st.disks.freeBytes[1], c.freeBytes) << c.name;
    EXPECT_EQ(a.st.disks.usedBytes[1], c.usedBytes) << c.name;
    EXPECT_EQ(a.st.disks.fileCount[1], c.fileCount) << c.name;
  }
}

TEST(DiskSummary, ByteTotalsStayExact) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("BIG", "DAT", "16777217"), summaryLine("001", "16777217")});
  a.disk("Disk #  2", {fileLine("BIG", "DAT", "16777217"), summaryLine("001", "16777217")});
  catalog::diskSummary(a.st);
  EXPECT_EQ(a.row(3), "        1 16777217 16777217        1");
  EXPECT_EQ(a.row(6), "Totals    33554434 33554434        2");
  EXPECT_EQ(a.row(7), "Averages  16777217 16777217        1");
}

TEST(DiskSummary, AveragesRoundedHalvesAway) {
  // Free 1 + 4 = 5, used 0 + 3 = 3, files 1 + 2 = 3 over two disks: 2.5, 1.5 and 1.5.
  Analysis a;
  a.disk("Disk #  1", {summaryLine("001", "1")});
  a.disk("Disk #  2", {fileLine("A", "COM", "3"), summaryLine("002", "4")});
  catalog::diskSummary(a.st);
  EXPECT_EQ(a.row(6), "Totals           5        3        3");
  EXPECT_EQ(a.row(7), "Averages         3        2        2");
}

TEST(DiskSummary, DiskWithoutSummaryLineAddsToTheNext) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("A", "COM", "1000")});
  a.disk("Disk #  2", {fileLine("B", "COM", "24"), summaryLine("001", "5000")});
  catalog::diskSummary(a.st);
  EXPECT_EQ(a.st.disks.count, 1);
  EXPECT_EQ(a.row(3), "        1     5000     1024        1");
  EXPECT_EQ(a.row(4), kUnderline);
}

TEST(DiskSummary, NoSummaryLineAtAllGivesZeroAverages) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("A", "COM", "1000")});
  catalog::diskSummary(a.st);
  EXPECT_EQ(a.row(3), kUnderline);
  EXPECT_EQ(a.row(4), "Totals           0        0        0");
  EXPECT_EQ(a.row(5), "Averages         0        0        0");
}

TEST(DiskSummary, MoreDisksThanTheTablesWereSizedFor) {
  Analysis a;
  for (int d = 1; d <= 310; ++d) a.disk("Disk #" + std::to_string(d), {summaryLine("001", "7")});
  a.st.settings.printerOn = true;
  catalog::diskSummary(a.st);
  EXPECT_EQ(a.st.disks.count, 310);
  EXPECT_EQ(a.st.disks.freeBytes[310], 7);
  const Lines lines = a.printerLines();
  ASSERT_EQ(lines.size(), 314u);
  EXPECT_EQ(lines[310], "      310        7        0        1");
  EXPECT_EQ(lines[312], "Totals        2170        0      310");
}

TEST(DiskSummary, MarkedSummaryLineStillClosesItsDisk) {
  Analysis a;
  threeDisks(a);
  a.st.store.entryNumber[8] = -603;  // disk 2's summary line, marked as a duplicate
  catalog::diskSummary(a.st);
  for (int r = 2; r <= 8; ++r) EXPECT_EQ(a.row(r), kThreeDiskTable[r - 2]) << "row " << r;
}

TEST(DiskSummary, ReopensTheStoreForLookupFirst) {
  Analysis a;
  threeDisks(a);
  catalog_test::writeListing(a.dir.file("LIST.TEM"), {""});
  a.con().open(1, "LIST.TEM", console::FileMode::Input);
  catalog::diskSummary(a.st);  // no lookup before: the step switches the store itself
  EXPECT_EQ(a.row(3), kThreeDiskTable[1]);
  if (catalog::kEdition == catalog::Edition::Katuvc) {
    EXPECT_FALSE(a.con().files().isOpen(1));
  }
}

// --- combinations ----------------------------------------------------------------------------

TEST(Combinations, ScreenAndPrinterLines) {
  Analysis a;
  threeDisks(a);
  a.st.settings.printerOn = true;
  a.st.settings.combinationsAnswer = "Y";
  catalog::diskSummary(a.st);
  EXPECT_EQ(a.row(9), "Disk  1 has 250000 bytes free can fit Disk  2 using  30512 bytes");
  EXPECT_EQ(a.row(10), "Disk  2 has 300000 bytes free can fit Disk  3 using 260000 bytes");
  EXPECT_EQ(a.row(11), "");
  Lines expected = kThreeDiskTable;
  expected.push_back("\f");
  expected.push_back("Disk   1 has 250000 bytes free can fit Disk   2 using  30512 bytes  ");
  expected.push_back("Disk   2 has 300000 bytes free can fit Disk   3 using 260000 bytes  ");
  EXPECT_EQ(a.printerLines(), expected);
}

// Two disks: which pairs the report prints.
struct PairCase {
  const char* name;
  const char* free1;
  const char* used1;
  const char* free2;
  const char* used2;
  bool printed;  // the pair (1, 2)
};

TEST(Combinations, PairRules) {
  const std::vector<PairCase> cases = {
      {"disk 2 fits into disk 1", "40000", "100", "10", "30000", true},
      {"equal values fit", "30000", "100", "10", "30000", true},
      {"one byte short", "29999", "100", "10", "30000", false},
      {"disk 1 would fit into disk 2: never tested", "10", "100", "50000", "30000", false},
  };
  for (const PairCase& c : cases) {
    Analysis a;
    a.disk("Disk #  1", {fileLine("A", "COM", c.used1), summaryLine("001", c.free1)});
    a.disk("Disk #  2", {fileLine("B", "COM", c.used2), summaryLine("001", c.free2)});
    a.st.settings.combinationsAnswer = "Y";
    catalog::diskSummary(a.st);
    EXPECT_EQ(a.row(8).substr(0, 12), c.printed ? "Disk  1 has " : "") << c.name;
    EXPECT_EQ(a.row(9), "") << c.name;
  }
}

TEST(Combinations, NotAskedForUnlessExactlyY) {
  for (const char* answer : {"y", "N", "", "YES"}) {
    Analysis a;
    threeDisks(a);
    a.st.settings.printerOn = true;
    a.st.settings.combinationsAnswer = answer;
    catalog::diskSummary(a.st);
    EXPECT_EQ(a.printerLines(), kThreeDiskTable) << answer;
  }
}

TEST(Combinations, GDuringTheReportPrintsTheWholeSummaryAgain) {
  Analysis a;
  threeDisks(a);
  a.st.settings.printerOn = true;
  a.st.settings.combinationsAnswer = "Y";
  a.keys().pressAtPoll(2, "x");  // the poll of the pair (1, 3)
  a.keys().answer("G");
  catalog::runSteps(a.st, StepEntry::DiskSummary);
  Lines expected = kThreeDiskTable;
  expected.push_back("\f");
  expected.push_back("Disk   1 has 250000 bytes free can fit Disk   2 using  30512 bytes  ");
  expected.insert(expected.end(), kThreeDiskTable.begin(), kThreeDiskTable.end());
  expected.push_back("\f");
  expected.push_back("Disk   1 has 250000 bytes free can fit Disk   2 using  30512 bytes  ");
  expected.push_back("Disk   2 has 300000 bytes free can fit Disk   3 using 260000 bytes  ");
  EXPECT_EQ(a.printerLines(), expected);
}

TEST(Combinations, PrinterSwitchedOffInTheMenu) {
  Analysis a;
  threeDisks(a);
  a.st.settings.printerOn = true;
  a.st.settings.combinationsAnswer = "Y";
  a.keys().pressAtPoll(1, "x");  // before the pair (1, 2) is printed
  a.keys().answer("PO");
  catalog::diskSummary(a.st);
  Lines expected = kThreeDiskTable;
  expected.push_back("\f");
  EXPECT_EQ(a.printerLines(), expected);
  EXPECT_EQ(a.row(18), "Disk  1 has 250000 bytes free can fit Disk  2 using  30512 bytes");
}

}  // namespace
