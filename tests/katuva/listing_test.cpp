// Entry, summary and volume lines, checked column by column with the analysers' reading rules.
#include "katuva/listing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "katuva/disk.h"
#include "katuva/names.h"
#include "tests/katuva/analyser_rules.h"

namespace {

using katuva_test::cols;
using katuva_test::readerView;
using katuva_test::valueOf;

// A file entry of the given size, stamped 1985-12-07 00:00.
katuva::Entry fileEntry(const std::string& name, const std::string& ext, std::uint64_t size) {
  katuva::Entry entry;
  entry.name = name;
  entry.ext = ext;
  entry.size = size;
  entry.stamp = katuva::Stamp{1985, 12, 7, 0, 0};
  return entry;
}

TEST(EntryLine, TheSampleRecordInTheColumnsOfDos3) {
  EXPECT_EQ(katuva::entryLine(fileEntry("ABCDEFGH", "XYZ", 236546)),
            "ABCDEFGH XYZ   236546  12-07-85  12:00a");
}

TEST(EntryLine, ColumnsOfAShortName) {
  katuva::Entry entry = fileEntry("A", "C", 6);
  entry.stamp = katuva::Stamp{2003, 1, 9, 14, 5};
  std::string line = katuva::entryLine(entry);
  ASSERT_EQ(line.size(), 39u);
  EXPECT_EQ(cols(line, 1, 8), "A       ");
  EXPECT_EQ(cols(line, 9, 9), " ");
  EXPECT_EQ(cols(line, 10, 12), "C  ");
  EXPECT_EQ(cols(line, 13, 21), "        6");
  EXPECT_EQ(cols(line, 22, 23), "  ");
  EXPECT_EQ(cols(line, 24, 31), "01-09-03");
  EXPECT_EQ(cols(line, 32, 33), "  ");
  EXPECT_EQ(cols(line, 34, 39), "02:05p");
}

TEST(EntryLine, SizesUpToEightDigitsAreReadWholeByTheAnalyser) {
  const std::uint64_t sizes[] = {0, 1, 999, 362496, 1457664, 9999999, 12345678, 99999999};
  for (std::uint64_t size : sizes) {
    std::string line = readerView(katuva::entryLine(fileEntry("F", "", size)));
    EXPECT_EQ(valueOf(cols(line, 14, 21)), size) << line;
    EXPECT_EQ(cols(line, 21, 21), std::string(1, '0' + size % 10)) << line;
    EXPECT_EQ(cols(line, 24, 31), "12-07-85") << line;
  }
}

TEST(EntryLine, ALongerSizeIsWrittenInFullAndReported) {
  struct {
    std::uint64_t size;
    const char* sizeCols;  // columns 13 on, up to the blank before the date
    std::size_t dateCol;   // first column of the date
  } cases[] = {{123456789, "123456789", 24}, {705912836012, "705912836012", 27}};
  for (const auto& c : cases) {
    katuva::Disk disk;
    disk.source = "big.img";
    disk.entries = {fileEntry("BIG", "BIN", c.size)};
    std::string line = katuva::entryLine(disk.entries[0]);
    EXPECT_EQ(cols(line, 13, 12 + std::strlen(c.sizeCols)), c.sizeCols) << line;
    EXPECT_EQ(cols(line, c.dateCol, c.dateCol + 7), "12-07-85") << line;
    std::vector<std::string> warnings = katuva::layoutWarnings(disk);
    ASSERT_EQ(warnings.size(), 1u) << line;
    EXPECT_NE(warnings[0].find("big.img: BIG.BIN: size " + std::to_string(c.size)),
              std::string::npos);
  }
}

TEST(EntryLine, AFolderShowsDirAndCountsNoBytes) {
  katuva::Entry entry = fileEntry("SUB", "", 4096);
  entry.folder = true;
  std::string line = katuva::entryLine(entry);
  EXPECT_EQ(cols(line, 1, 21), "SUB" + std::string(10, ' ') + "<DIR>   ");
  EXPECT_EQ(cols(line, 14, 18), "<DIR>");
  EXPECT_EQ(valueOf(cols(line, 14, 21)), 0u);
  EXPECT_EQ(cols(line, 22, 39), "  12-07-85  12:00a");
}

TEST(EntryLine, TwelveHourClock) {
  struct {
    int hour, minute;
    const char* shown;
  } cases[] = {{0, 0, "12:00a"},  {0, 5, "12:05a"},  {9, 30, "09:30a"}, {11, 59, "11:59a"},
               {12, 0, "12:00p"}, {13, 7, "01:07p"}, {23, 59, "11:59p"}};
  for (const auto& c : cases) {
    katuva::Entry entry = fileEntry("T", "", 1);
    entry.stamp.hour = c.hour;
    entry.stamp.minute = c.minute;
    EXPECT_EQ(cols(katuva::entryLine(entry), 34, 39), c.shown) << c.hour << ":" << c.minute;
  }
}

TEST(EntryLine, TwoDigitYears) {
  katuva::Entry entry = fileEntry("T", "", 1);
  entry.stamp = katuva::Stamp{1999, 12, 31, 0, 0};
  EXPECT_EQ(cols(katuva::entryLine(entry), 24, 31), "12-31-99");
  entry.stamp = katuva::Stamp{2026, 3, 4, 0, 0};
  EXPECT_EQ(cols(katuva::entryLine(entry), 24, 31), "03-04-26");
}

TEST(SummaryLine, FiveFilesOnA360KFloppy) {
  std::string line = katuva::summaryLine(5, 362496);
  EXPECT_EQ(line, std::string(8, ' ') + "5 File(s)" + std::string(10, ' ') + "362496 bytes free");
  std::string kept = readerView(line);
  EXPECT_EQ(kept, "005 File(s)" + std::string(10, ' ') + "362496 bytes free  ");
}

TEST(SummaryLine, CountAndFreeBytesStandWhereTheAnalyserLooks) {
  struct {
    std::size_t count;
    std::uint64_t freeBytes;
  } cases[] = {{0, 0},          {5, 362496},           {12, 1457664},
               {112, 21309440}, {999, 9999999999999},  {1000, 1234567890123},
               {12345, 1},      {99999, 9999999999999}};
  for (const auto& c : cases) {
    std::string kept = readerView(katuva::summaryLine(c.count, c.freeBytes));
    std::string label = std::to_string(c.count) + " / " + std::to_string(c.freeBytes) + ": " + kept;
    EXPECT_LE(kept.size(), 40u) << label;
    EXPECT_EQ(valueOf(kept), c.count) << label;
    if (c.count <= 999) {
      EXPECT_EQ(kept.find("File(s)"), 4u) << label;
    }
    std::string freeCols = cols(kept, 14, 40);
    EXPECT_EQ(valueOf(freeCols), c.freeBytes) << label;
    // wholly inside: the digits do not start before column 14
    std::string digits = std::to_string(c.freeBytes);
    EXPECT_NE(freeCols.find(digits + " bytes free"), std::string::npos) << label;
    EXPECT_EQ(kept.find(digits + " bytes free") + 1 >= 14, true) << label;
  }
}

TEST(SummaryLine, FittingLayoutsRaiseNoWarning) {
  katuva::Disk disk;
  disk.source = "a";
  disk.entries = {fileEntry("A", "", 1), fileEntry("B", "", 99999999)};
  disk.freeBytes = 9999999999999;
  EXPECT_TRUE(katuva::layoutWarnings(disk).empty());
}

TEST(SummaryLine, TooManyEntriesAreReported) {
  katuva::Disk disk;
  disk.source = "huge";
  disk.entries.assign(100000, fileEntry("A", "", 1));
  disk.freeBytes = 12;
  std::vector<std::string> warnings = katuva::layoutWarnings(disk);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("huge: 100000 entries", 0), 0u);
}

TEST(VolumeLine, WithAndWithoutLabel) {
  EXPECT_EQ(katuva::volumeLine("MY DISK"), " Volume in drive A is MY DISK");
  EXPECT_EQ(katuva::volumeLine(""), " Volume in drive A has no label");
}

TEST(DiskListing, WholeBlockWithCrLf) {
  katuva::Disk disk;
  disk.label = "WORK";
  disk.entries = {fileEntry("ABCDEFGH", "XYZ", 236546)};
  disk.entries.push_back(fileEntry("SUB", "", 0));
  disk.entries.back().folder = true;
  disk.freeBytes = 125952;
  std::string expected =
      "\r\n"
      " Volume in drive A is WORK\r\n"
      " Directory of  A:\\\r\n"
      "\r\n"
      "ABCDEFGH XYZ   236546  12-07-85  12:00a\r\n"
      "SUB          <DIR>     12-07-85  12:00a\r\n"
      "        2 File(s)          125952 bytes free\r\n";
  EXPECT_EQ(katuva::diskListing(disk), expected);
}

TEST(DiskListing, AnEmptyDiskHasOnlyItsSummary) {
  katuva::Disk disk;
  disk.freeBytes = 1457664;
  std::string text = katuva::diskListing(disk);
  EXPECT_EQ(text, "\r\n Volume in drive A has no label\r\n Directory of  A:\\\r\n\r\n" +
                      std::string(8, ' ') + "0 File(s)" + std::string(9, ' ') +
                      "1457664 bytes free\r\n");
  EXPECT_EQ(readerView(std::string(8, ' ') + "0 File(s)").substr(0, 3), "000");
}

TEST(SafeNames, OnlyBytesThatBreakALineAreReplacedAndEachIsSaid) {
  katuva::Disk disk;
  disk.source = "d.img";
  disk.label =
      "FRAN\x80"
      "AIS,1";
  const std::pair<std::string, std::string> names[] = {
      {"CAF\x90", "TXT"},  // code page 437: kept
      {"", "TXT"},         // a name of blanks alone
      {" AB", ""},         // a blank first: the reader would drop it
      {"\"AB", "C\"D"},    // a quote first: read as a quoted item; further in it stays
      {"A,B", "T\x7f"},    // a comma and DEL anywhere
  };
  for (const auto& [name, ext] : names) {
    katuva::Entry entry;
    entry.name = name;
    entry.ext = ext;
    disk.entries.push_back(entry);
  }
  disk.entries[4].parent = "DOCS";
  katuva::makeSafeForListing(disk);
  const char* want[][2] = {
      {"CAF\x90", "TXT"}, {"_", "TXT"}, {"_AB", ""}, {"_AB", "C\"D"}, {"A_B", "T_"}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(disk.entries[i].name, want[i][0]) << i;
    EXPECT_EQ(disk.entries[i].ext, want[i][1]) << i;
  }
  EXPECT_EQ(disk.label,
            "FRAN\x80"
            "AIS_1");
  EXPECT_EQ(disk.warnings,
            (std::vector<std::string>{
                "d.img: the name .TXT holds bytes a listing line cannot carry; written as _.TXT",
                "d.img: the name  AB holds bytes a listing line cannot carry; written as _AB",
                "d.img: the name \"AB.C\"D holds bytes a listing line cannot carry; written as "
                "_AB.C\"D",
                "d.img: the name DOCS\\A,B.T\x7f holds bytes a listing line cannot carry; written "
                "as DOCS\\A_B.T_",
                "d.img: the label FRAN\x80"
                "AIS,1 holds bytes a listing line cannot carry; "
                "written as FRAN\x80"
                "AIS_1"}));
}

}  // namespace
