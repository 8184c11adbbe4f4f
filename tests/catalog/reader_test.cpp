// The listing reader: records and tables of a small listing, zero fill and padding, disk
// headers, the band display, the capacity stop, the halt menu at step 5 and re-entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/run.h"
#include "tests/catalog/reader_support.h"

namespace {

using catalog::Edition;
using catalog::kEdition;
using catalog::StepEntry;
using catalog_test::Expected;
using catalog_test::kPad8;
using catalog_test::kThreeDiskRecords;
using catalog_test::kThreeDisks;
using catalog_test::row80;
using catalog_test::stored;
using catalog_test::TestRun;

std::string textOf(TestRun& r, int k) {
  if (kEdition == Edition::Katuvc && !catalog::openedForLookup(r.st.store)) {
    catalog::openForLookup(r.con(), r.st.store, r.st.settings.workName);
  }
  return std::string(catalog::recordText(r.con(), r.st.store, k));
}

// A listing of disks without labels, each with the given number of entry lines and a summary.
std::vector<std::string> disksOf(const std::vector<int>& entriesPerDisk) {
  std::vector<std::string> lines;
  for (int entries : entriesPerDisk) {
    lines.insert(lines.end(), {"", " Volume in drive A has no label", " Directory of  A:\\", ""});
    for (int i = 1; i <= entries; ++i) lines.push_back("FILE     DAT     1024   1-01-86  12:00p");
    lines.push_back("        " + std::to_string(entries % 10) + " File(s)    100000 bytes free");
  }
  return lines;
}

TEST(Reader, ThreeDisksGiveNineRecords) {
  TestRun r;
  EXPECT_EQ(r.load(kThreeDisks), StepEntry::DiskSummary);
  ASSERT_EQ(catalog::recordCount(r.st.store), 9);
  for (int k = 1; k <= 9; ++k) {
    const Expected& e = kThreeDiskRecords[k - 1];
    EXPECT_EQ(textOf(r, k), stored(e.text)) << k;
    EXPECT_EQ(r.st.store.headerLink[k], e.link) << k;
    EXPECT_EQ(r.st.store.entryNumber[k], e.entry) << k;
  }
}

TEST(Reader, BandDisplayOfThreeDisks) {
  TestRun r;
  r.st.scheme.shade = 3;
  r.load(kThreeDisks);
  const console::Console& con = r.con();
  std::vector<std::string> rows(26);
  rows[1] = "Disk  Rec <--------------- DIR ----------------->";
  rows[2] = "____  ___ _______________________________________   Number of Records : 8 ";
  rows[4] = "   1    0 LEDGER   WKS    61440   3-10-86   5:01p";
  rows[5] = "   1    1 TAXES85  WKS    20480   3-02-86  10:44a";
  rows[6] = "   1    2 2 File(s)    276480 bytes free";
  rows[9] = "   2    0 0 File(s)    362496 bytes free";
  rows[13] = "   3    1 1 File(s)    359424 bytes free";
  rows[16] = "   3    0 README           2304   2-20-86   4:16p";
  rows[21] = std::string(54, ' ') + " HIT ANY KEY TO HALT ";
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(con.rowText(row), row80(rows[row])) << row;
  // The screen was cleared in the screen shade; the reader writes 15 on 0.
  EXPECT_EQ(con.screen().at(3, 1).bg, 3);
  EXPECT_EQ(con.screen().at(4, 1).fg, 15);
  EXPECT_EQ(con.screen().at(4, 1).bg, 0);
  // The notice blinks black on light grey.
  EXPECT_EQ(con.screen().at(21, 56).fg, 16);
  EXPECT_EQ(con.screen().at(21, 56).bg, 7);
}

// Zero fill and padding of one kept line: the line as listed, the record text, its entry.
struct LineCase {
  std::string line;
  std::string text;
  int entry;
};

TEST(Reader, ZeroFillAndPadding) {
  const LineCase cases[] = {
      {"        5 File(s)    123904 bytes free", "005 File(s)    123904 bytes free" + kPad8, 601},
      {"       12 File(s)    123904 bytes free", "012 File(s)    123904 bytes free" + kPad8, 601},
      {"      112 File(s)   1213952 bytes free", "112 File(s)   1213952 bytes free" + kPad8, 601},
      {"File(s) only", "0000File(s) only" + std::string(24, ' '), 601},
      {"1234 File(s)", "1234 File(s)" + std::string(28, ' '), 601},
      {"CHESS    EXE    46336  10-12-83  11:02a", "CHESS    EXE    46336  10-12-83  11:02a ", 1},
      {"   AUTOEXEC BAT      128   3-01-86   7:30a", "AUTOEXEC BAT      128   3-01-86   7:30a ", 1},
      {"CHESS    EXE    46336  10-12-83  11:02a.", "CHESS    EXE    46336  10-12-83  11:02a.", 1},
      {"CHESS    EXE    46336  10-12-83  11:02a 12345",
       "CHESS    EXE    46336  10-12-83  11:02a 12345", 1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    TestRun r;
    r.load({"", " Volume in drive A is X", " Directory of  A:\\", "", c.line});
    ASSERT_EQ(catalog::recordCount(r.st.store), 2);
    EXPECT_EQ(textOf(r, 2), stored(c.text));
    EXPECT_EQ(r.st.store.entryNumber[2], c.entry);
    EXPECT_EQ(r.st.store.headerLink[2], 1);
  }
}

TEST(Reader, LinesOfFortyFiveCharactersByEdition) {
  const std::string line = "LONGNAME TXT    12345  12-07-85  12:00a 12345";
  TestRun r;
  r.load({"", " Volume in drive A has no label", "", "", line});
  EXPECT_EQ(textOf(r, 2), kEdition == Edition::Katuvc ? line.substr(0, 40) : line);
  EXPECT_EQ(textOf(r, 1), kEdition == Edition::Katuvc ? "Disk #  1" + std::string(31, ' ')
                                                      : std::string("Disk #  1"));
}

// Volume lines and the header record text they give (as built).
TEST(Reader, DiskHeaderTexts) {
  const std::pair<std::string, std::string> cases[] = {
      {" Volume in drive A is ACCOUNTS 86", "Disk #  1 Volume A is ACCOUNTS 86"},
      {" Volume in drive A is GAMES", "Disk #  1 Volume drive A is GAMES"},
      {" Volume in drive B is WORK", "Disk #  1 Volume  drive B is WORK"},
      {" Volume in drive A has no label", "Disk #  1"},
      {"This Volume in drive A is SPARE", "Disk #  1"},
      {"Volume in drive C is HARD DISK 1", "Disk #  1 Volume C is HARD DISK 1"},
      {"Volume in drive C is HARD DISK 12", "Disk #  1 Volume  is HARD DISK 12"},
      {" Volume in drive is X", "Disk #  1 Volume  in drive is X"},  // "is" at 17: 14 kept
      {"ABCDEFGHIJKLMNOis Volume in drive A", "Disk #  1"},          // "is" at 16
  };
  for (const auto& [volume, header] : cases) {
    SCOPED_TRACE(volume);
    TestRun r;
    r.load({"", volume, "", "", "1 File(s) 0 bytes free"});
    EXPECT_EQ(textOf(r, 1), stored(header));
    EXPECT_EQ(r.st.store.entryNumber[1], 0);
    EXPECT_EQ(r.st.store.headerLink[1], 1);
  }
}

TEST(Reader, DiskNumbersInTheHeaderTag) {
  TestRun r;
  r.load(disksOf(std::vector<int>(100, 0)));
  ASSERT_EQ(catalog::recordCount(r.st.store), 200);
  EXPECT_EQ(textOf(r, 3), stored("Disk #  2"));
  EXPECT_EQ(textOf(r, 23), stored("Disk # 12"));
  EXPECT_EQ(textOf(r, 199), stored("Disk # 100"));
  EXPECT_EQ(r.st.store.headerLink[200], 199);
  EXPECT_EQ(r.st.store.entryNumber[200], 601);
}

TEST(Reader, EmptyLinesInsideADiskAreNotKept) {
  TestRun r;
  r.load({"", " Volume in drive A is X", "", "", "ONE", "", "", "TWO", "2 File(s) 1 bytes free"});
  ASSERT_EQ(catalog::recordCount(r.st.store), 4);
  EXPECT_EQ(r.st.store.entryNumber[2], 1);
  EXPECT_EQ(r.st.store.entryNumber[3], 2);
  EXPECT_EQ(r.st.store.entryNumber[4], 603);
  EXPECT_EQ(textOf(r, 3), stored("TWO" + std::string(37, ' ')));
}

TEST(Reader, DiskWithoutSummaryLineAtTheEndOfInput) {
  TestRun r;
  EXPECT_EQ(r.load({"", " Volume in drive A is X", "", "", "ONE", "TWO"}), StepEntry::DiskSummary);
  ASSERT_EQ(catalog::recordCount(r.st.store), 3);
  EXPECT_EQ(r.st.store.entryNumber[3], 2);
  EXPECT_EQ(r.st.store.headerLink[3], 1);
}

TEST(Reader, DiskIsClosedAfter512Lines) {
  std::vector<std::string> lines = {"", " Volume in drive A is X", "", ""};
  for (int i = 0; i < 300; ++i) lines.push_back("KEPT");
  lines.push_back("");  // counts toward the limit
  for (int i = 0; i < 215; ++i) lines.push_back(i < 211 ? "KEPT" : "SKIPPED");
  std::vector<std::string> next = disksOf({0});
  lines.insert(lines.end(), next.begin(), next.end());
  TestRun r;
  r.load(lines);
  ASSERT_EQ(catalog::recordCount(r.st.store), 514);
  EXPECT_EQ(r.st.store.entryNumber[512], 511);
  EXPECT_EQ(textOf(r, 512), stored("KEPT" + std::string(36, ' ')));
  EXPECT_EQ(textOf(r, 513), stored("Disk #  2"));
  EXPECT_EQ(r.st.store.entryNumber[513], 0);
  EXPECT_EQ(r.st.store.headerLink[514], 513);
  EXPECT_EQ(r.st.store.entryNumber[514], 601);
}

TEST(Reader, VolumeLineOnTheFirstLineShowsInTheLastBand) {
  TestRun r;
  r.load({" Volume in drive A is X", " Directory of  A:\\", "", "ENTRY", "1 File(s) 0 bytes free"});
  EXPECT_EQ(catalog::recordCount(r.st.store), 3);
  EXPECT_EQ(r.con().rowText(19), row80("   1    0 ENTRY"));
  EXPECT_EQ(r.con().rowText(20), row80("   1    1 1 File(s) 0 bytes free"));
}

// Volume lines at the odd outer steps 3 and 5: the half steps 1.5 and 2.5 show rounded up to 2
// and 3, and the bands are those of r = 0.5 and 1.5 rounded away from zero (bands 1 and 2).
TEST(Reader, BandsOfOddOuterSteps) {
  TestRun r;
  r.load({"", "", " Volume in drive A is X", "", "", "ONE", "1 File(s) 0 bytes free", "",
          " Volume in drive A is Y", "", "", "TWO", "1 File(s) 0 bytes free"});
  ASSERT_EQ(catalog::recordCount(r.st.store), 6);
  std::vector<std::string> rows(26);
  rows[9] = "   2    0 ONE";
  rows[10] = "   2    1 1 File(s) 0 bytes free";
  rows[13] = "   3    0 TWO";
  rows[14] = "   3    1 1 File(s) 0 bytes free";
  for (int row = 3; row <= 20; ++row) EXPECT_EQ(r.con().rowText(row), row80(rows[row])) << row;
}

// The outer loop runs for at most capacity steps, one per line read outside a disk.
TEST(Reader, OuterStepLimitEndsInTheCapacityStop) {
  const int capacity = catalog::edition().capacity;
  const std::vector<std::string> disk = {" Volume in drive A is X", "", "", "ENTRY",
                                         "1 File(s) 0 bytes free"};
  for (int skipped : {capacity, capacity - 1}) {
    SCOPED_TRACE(skipped);
    std::vector<std::string> lines(skipped, "");
    lines.insert(lines.end(), disk.begin(), disk.end());
    lines.push_back("");
    lines.insert(lines.end(), disk.begin(), disk.end());
    TestRun r;
    r.keys().answer("Y");
    EXPECT_EQ(r.load(lines), StepEntry::DiskSummary);
    EXPECT_FALSE(r.keys().keysLeft());
    // capacity lines skipped: no disk read; capacity - 1: the first disk in the last step.
    EXPECT_EQ(catalog::recordCount(r.st.store), skipped == capacity ? 0 : 3);
    bool found = false;
    for (int row = 1; row <= 25; ++row) {
      found = found || r.con().rowText(row).rfind(
                           "More core required than 64K. Use KATUVC with RAM DISK", 0) == 0;
    }
    EXPECT_TRUE(found);
  }
}

// The first disk read in the last outer step: half step capacity / 2 and its band.
TEST(Reader, DiskOfTheLastOuterStep) {
  const int capacity = catalog::edition().capacity;
  std::vector<std::string> lines(capacity - 1, "");
  lines.insert(lines.end(), {" Volume in drive A is X", "", "", "ENTRY", "1 File(s) 0 bytes free"});
  lines.insert(lines.end(), {"", " Volume in drive A is Y", "", "", "NOT READ"});
  TestRun r;
  r.keys().answer("N");
  EXPECT_EQ(r.load(lines), StepEntry::EndOfRun);
  // KATUVC: 1650, r = 1649, band 1 (rows 8-11); KATUVB: 500, r = 499, band 3 (rows 18-21).
  const int band = kEdition == Edition::Katuvc ? 8 : 18;
  const std::string half = kEdition == Edition::Katuvc ? "1650" : " 500";
  EXPECT_EQ(r.con().rowText(band + 1), row80(half + "    0 ENTRY"));
  EXPECT_EQ(r.con().rowText(band + 2), row80(half + "    1 1 File(s) 0 bytes free"));
  EXPECT_EQ(r.con().rowText(band + 3).substr(0, 16), "More core requir");
}

TEST(Reader, InputEndingRightAfterAVolumeLine) {
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{"", " Volume in drive A is X"},
        std::vector<std::string>{"", " Volume in drive A is X", " Directory of  A:\\"}}) {
    TestRun r;
    EXPECT_EQ(r.load(lines), StepEntry::DiskSummary);
    EXPECT_EQ(catalog::recordCount(r.st.store), 1);
    EXPECT_EQ(r.st.store.entryNumber[1], 0);
  }
}

TEST(Reader, EmptyListingStoresNothing) {
  TestRun r;
  EXPECT_EQ(r.load({}), StepEntry::DiskSummary);
  EXPECT_EQ(catalog::recordCount(r.st.store), 0);
}

// A listing of full disks (400 entries) and a last one, together exactly capacity - 1 records.
std::vector<int> disksFilling(int records) {
  std::vector<int> disks(records / 402, 400);
  if (records % 402 >= 2) disks.push_back(records % 402 - 2);
  return disks;
}

TEST(Reader, CapacityStopInsideADisk) {
  const int capacity = catalog::edition().capacity;
  for (const char* answer : {"Y", "N", "y"}) {
    SCOPED_TRACE(answer);
    TestRun r;
    r.keys().answer(answer);
    StepEntry next = r.load(disksOf(std::vector<int>(capacity / 402 + 2, 400)));
    EXPECT_FALSE(r.keys().keysLeft());
    EXPECT_EQ(next, std::string(answer) == "Y" ? StepEntry::DiskSummary : StepEntry::EndOfRun);
    EXPECT_EQ(catalog::recordCount(r.st.store), capacity - 1);
    const std::string count = "Number of Records : " + std::to_string(capacity - 1) + " ";
    EXPECT_EQ(r.con().rowText(2).substr(52, count.size()), count);
    EXPECT_EQ(r.con().rowText(3), row80("More core required than 64K. Use KATUVC with RAM DISK"));
    EXPECT_EQ(
        r.con().rowText(4),
        row80(std::string("************           Do you want to continue (Y/N) ? ") + answer));
  }
}

TEST(Reader, CapacityStopBetweenDisks) {
  const int capacity = catalog::edition().capacity;
  std::vector<int> disks = disksFilling(capacity - 1);
  disks.push_back(0);  // one more disk that would fit no more
  TestRun r;
  r.keys().answer("Y");
  EXPECT_EQ(r.load(disksOf(disks)), StepEntry::DiskSummary);
  EXPECT_FALSE(r.keys().keysLeft());
  EXPECT_EQ(catalog::recordCount(r.st.store), capacity - 1);
  EXPECT_EQ(r.st.store.entryNumber[capacity - 1], 601 + disks[disks.size() - 2]);
}

TEST(Reader, ListingOfExactlyCapacityLessOneEndsWithoutTheQuestion) {
  const int capacity = catalog::edition().capacity;
  TestRun r;
  EXPECT_EQ(r.load(disksOf(disksFilling(capacity - 1))), StepEntry::DiskSummary);
  EXPECT_EQ(catalog::recordCount(r.st.store), capacity - 1);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(r.con().rowText(row).find("More core"), std::string::npos);
  }
}

TEST(Reader, SortAnswerRunsTheKeySelectionFirst) {
  TestRun r;
  r.st.settings.sortAnswer = "Y";
  for (const char* a : {"10", "12", ""}) r.keys().answer(a);
  EXPECT_EQ(r.load(kThreeDisks), StepEntry::DiskSummary);
  EXPECT_FALSE(r.keys().keysLeft());
  EXPECT_EQ(r.st.fields.start1, 10);
  EXPECT_EQ(r.st.fields.stop1, 12);
  EXPECT_EQ(catalog::recordCount(r.st.store), 9);
  EXPECT_EQ(r.con().rowText(1), row80("Disk  Rec <--------------- DIR ----------------->"));
}

TEST(Reader, LowerCaseSortAnswerAsksNoKey) {
  TestRun r;
  r.st.settings.sortAnswer = "y";
  r.load(kThreeDisks);
  EXPECT_EQ(r.st.fields.start1, 0);
  EXPECT_EQ(catalog::recordCount(r.st.store), 9);
}

// R at step 1 comes back to the reader after the disk summary put the store in lookup.
TEST(Reader, ReadingAgainAfterLookupGivesTheSameRecords) {
  TestRun r;
  r.load(kThreeDisks);
  catalog::openForLookup(r.con(), r.st.store, r.st.settings.workName);
  textOf(r, 9);
  EXPECT_EQ(catalog::readListing(r.st), StepEntry::DiskSummary);
  ASSERT_EQ(catalog::recordCount(r.st.store), 9);
  EXPECT_TRUE(r.con().files().isOpen(1));
  catalog::openForLookup(r.con(), r.st.store, r.st.settings.workName);
  for (int k = 1; k <= 9; ++k) {
    EXPECT_EQ(textOf(r, k), stored(kThreeDiskRecords[k - 1].text)) << k;
    EXPECT_EQ(r.st.store.entryNumber[k], kThreeDiskRecords[k - 1].entry) << k;
  }
  if (kEdition == Edition::Katuvc) {
    r.con().closeAll();
    EXPECT_EQ(catalog_test::readBytes(r.dir.file("RAMLIST.TEM")).size(), 9u * 42 + 1);
  }
}

// --- the halt menu at step 5 ----------------------------------------------------------------

// Reads the three disks with a key arriving at the given poll (one poll per outer step) and
// the menu answer typed after it.
struct Halted {
  TestRun r;
  Halted(long poll, const std::string& answer) {
    r.keys().pressAtPoll(poll, "x");
    r.keys().answer(answer);
  }
  StepEntry read() { return r.load(kThreeDisks); }
};

TEST(ReaderHalt, ContinueAndPrinterAnswersGoOnReading) {
  const std::pair<std::string, int> cases[] = {{"C", 0}, {"P", 1}, {"PO", 0}};
  for (const auto& [answer, flag] : cases) {
    SCOPED_TRACE(answer);
    Halted h(3, answer);
    h.r.st.settings.printerOn = answer == "PO";
    EXPECT_EQ(h.read(), StepEntry::DiskSummary);
    EXPECT_FALSE(h.r.keys().keysLeft());
    EXPECT_EQ(h.r.st.stepNumber, catalog::kHaltReadAndCombine);
    EXPECT_EQ(h.r.st.settings.printerOn, flag != 0);
    EXPECT_EQ(catalog::recordCount(h.r.st.store), 9);
    // The menu stays drawn over the bands; the reader writes on.
    EXPECT_EQ(h.r.con().rowText(7).substr(33, 26), " ||        HALT        || ");
    EXPECT_EQ(h.r.con().rowText(14).substr(19, 54),
              " Hit any other key = stop                             ");
  }
}

TEST(ReaderHalt, NextStepGoesToTheDiskSummaryWithTheRecordsSoFar) {
  // The key is seen at the outer step of its poll: a disk's entry lines are not polled.
  const std::pair<long, int> cases[] = {{1, 0}, {2, 0}, {3, 4}, {4, 4}, {5, 6}, {6, 6}};
  for (const auto& [poll, records] : cases) {
    SCOPED_TRACE(poll);
    Halted h(poll, "G");
    try {
      h.read();
      ADD_FAILURE() << "no jump";
    } catch (const catalog::GoToStep& jump) {
      EXPECT_EQ(jump.entry, StepEntry::DiskSummary);
    }
    EXPECT_EQ(catalog::recordCount(h.r.st.store), records);
  }
}

TEST(ReaderHalt, LastStepGoesToRestart) {
  Halted h(4, "R");
  try {
    h.read();
    ADD_FAILURE() << "no jump";
  } catch (const catalog::GoToStep& jump) {
    EXPECT_EQ(jump.entry, StepEntry::Restart);
  }
  EXPECT_EQ(catalog::recordCount(h.r.st.store), 4);
}

TEST(ReaderHalt, AnyOtherAnswerStopsWithAllFilesClosed) {
  for (const char* answer : {"X", "", "c", "g", "CONTINUE"}) {
    SCOPED_TRACE(answer);
    Halted h(2, answer);
    try {
      h.read();
      ADD_FAILURE() << "no stop";
    } catch (const console::ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
    }
    EXPECT_FALSE(h.r.con().files().isOpen(1));
    EXPECT_FALSE(h.r.con().files().isOpen(3));
  }
}

TEST(ReaderHalt, KeyNotYetSeenWhenTheInputEnds) {
  Halted h(7, "C");  // the seventh outer step finds the end of input before it polls
  EXPECT_EQ(h.read(), StepEntry::DiskSummary);
  EXPECT_TRUE(h.r.keys().keysLeft());
  EXPECT_EQ(catalog::recordCount(h.r.st.store), 9);
}

// The whole road through the step driver: R in the reader restarts the dialogue.
TEST(ReaderHalt, RestartFromTheReaderRunsTheDialogueAgain) {
  TestRun r;
  r.listing(kThreeDisks);
  auto dialogue = [&r](const std::string& combinations) {
    r.keys().answer("");
    if (kEdition == Edition::Katuvc) r.keys().answer("");
    for (const std::string& a :
         {std::string("N"), combinations, std::string("N"), std::string("N"), std::string("N")}) {
      r.keys().answer(a);
    }
  };
  dialogue("first");
  r.keys().pressAtPoll(3, "x");
  r.keys().answer("R");
  dialogue("second");
  catalog::runSteps(r.st, StepEntry::Restart);
  EXPECT_FALSE(r.keys().keysLeft());
  EXPECT_EQ(r.st.settings.combinationsAnswer, "second");
  EXPECT_EQ(catalog::recordCount(r.st.store), 9);
}

}  // namespace
