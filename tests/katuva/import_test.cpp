// Captured DIR output read line by line: what each line becomes, what is reported, and how
// names and lines are shown in the reports.
#include "katuva/import.h"

#include <gtest/gtest.h>

#include "katuva/error.h"
#include "katuva/listing.h"
#include "tests/support/captures.h"
#include "tests/support/support.h"

namespace {

using Lines = std::vector<std::string>;

// The disks of `lines` (CR LF ends) and the reports of the import, which names the file "CAP".
std::vector<katuva::Disk> imported(const Lines& lines, Lines& reports) {
  std::string text;
  // Every line, the last too, gets its own CR LF, so a line's place in the list, counted from 1,
  // is the number a report gives it. A report raised at the end of the input therefore names one
  // past the last line.
  for (const std::string& line : lines) text += line + "\r\n";
  // Reports go into the caller's list while the disks are returned. A test that expects a clean
  // import has to compare the list with an empty one, since a line that is not understood does not
  // stop the import.
  return katuva::importCapture(text, "CAP", reports);
}

const std::string kVolume = " Volume in drive A is DISK";
// Two spaces after "of" here, one in the Windows captures further down: both spellings have to be
// recognised as the start of a directory.
const std::string kDirectory = " Directory of  A:\\";

// The five lines vary one format at a time: dates padded with a space or a zero, years of two or
// four digits, sizes with and without separators, twelve-hour and 24-hour clocks, and a long name
// after the time. So 1:05p becomes 13:05, 12:00a becomes 0:00, year 86 becomes 1986 and the size
// 0,001 becomes 1.
TEST(Import, EntryLinesOfEveryEra) {
  Lines reports;
  std::vector<katuva::Disk> disks = imported(
      {kVolume, kDirectory, "A        COM     1000   1-02-86   1:05p",
       "B        TXT        10 12-31-99  11:59p", "C             1,234,567 03-04-2026  17:30",
       "D        BAT         5  07-08-90   12:00a  D.BAT",
       "E                  0,001 01-01-80   0:00", "        5 File(s)    1000 bytes free"},
      reports);
  // An empty list also shows that the count line was checked and agreed: it says 5 files and five
  // entries were read.
  EXPECT_EQ(reports, Lines{});
  ASSERT_EQ(disks.size(), 1u);
  // These size checks are ASSERTs because the indexing below would run past the end of the vector
  // if fewer entries came back.
  ASSERT_EQ(disks[0].entries.size(), 5u);
  struct Want {
    const char* name;
    const char* ext;
    std::uint64_t size;
    katuva::Stamp stamp;
  } want[] = {{"A", "COM", 1000, {1986, 1, 2, 13, 5}},
              {"B", "TXT", 10, {1999, 12, 31, 23, 59}},
              {"C", "", 1234567, {2026, 3, 4, 17, 30}},
              {"D", "BAT", 5, {1990, 7, 8, 0, 0}},
              {"E", "", 1, {1980, 1, 1, 0, 0}}};
  for (std::size_t i = 0; i < 5; ++i) {
    const katuva::Entry& got = disks[0].entries[i];
    EXPECT_EQ(got.name, want[i].name);
    EXPECT_EQ(got.ext, want[i].ext);
    EXPECT_EQ(got.size, want[i].size) << got.name;
    EXPECT_EQ(got.stamp.year, want[i].stamp.year) << got.name;
    EXPECT_EQ(got.stamp.month, want[i].stamp.month) << got.name;
    EXPECT_EQ(got.stamp.day, want[i].stamp.day) << got.name;
    EXPECT_EQ(got.stamp.hour, want[i].stamp.hour) << got.name;
    EXPECT_EQ(got.stamp.minute, want[i].stamp.minute) << got.name;
  }
  // The free figure shares a line with the file count here; in other captures below it stands on a
  // line of its own.
  EXPECT_EQ(disks[0].freeBytes, 1000u);
  EXPECT_EQ(disks[0].label, "DISK");
}

TEST(Import, LinesThatBelongNowhereAreReportedWithTheirNumbers) {
  Lines reports;
  std::vector<katuva::Disk> disks =
      imported({"C:\\>dir a:",                              // 1: a prompt
                kVolume, kDirectory,                        // 2-3
                "A        COM   1,23,4  01-02-86   1:05p",  // 4: separators in the wrong places
                "B        COM     100  13-02-86   1:05p",   // 5: no month 13
                "C        COM     100  01-02-86  13:05p",   // 6: no 13 on the twelve-hour clock
                "D        COM     100  01-02-86   1:05p",   // 7: read
                "Press any key to continue . . .\x1b[2J",   // 8: with an escape sequence
                "        1 File(s)    99 bytes free",       // 9
                "E        COM     100  01-02-86   1:05p"},  // 10: after the disk's end
               reports);
  ASSERT_EQ(disks.size(), 1u);
  ASSERT_EQ(disks[0].entries.size(), 1u);
  EXPECT_EQ(disks[0].entries[0].name, "D");
  EXPECT_EQ(reports,
            (Lines{"CAP:1: not a line of a listing: C:\\>dir a:",
                   "CAP:4: not a line of a listing: A        COM   1,23,4  01-02-86   1:05p",
                   "CAP:5: not a line of a listing: B        COM     100  13-02-86   1:05p",
                   "CAP:6: not a line of a listing: C        COM     100  01-02-86  13:05p",
                   "CAP:8: not a line of a listing: Press any key to continue . . .\x1b[2J",
                   "CAP:10: not a line of a listing: E        COM     100  01-02-86   1:05p"}));
}

TEST(Import, FiguresThatDisagreeWithTheEntriesAreReported) {
  Lines reports;
  std::vector<katuva::Disk> disks = imported(
      {kVolume, kDirectory, "A        COM       10 01-02-86   1:05p",
       "        2 file(s)         11 bytes", "               5 bytes free",
       // a second disk cut off before its free figure
       " Volume in drive A has no label", kDirectory, "B        COM       10 01-02-86   1:05p"},
      reports);
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].freeBytes, 5u);
  EXPECT_EQ(disks[1].label, "");
  // A missing free figure is reported but does not drop the disk, which is kept with 0 bytes free.
  EXPECT_EQ(disks[1].freeBytes, 0u);
  EXPECT_EQ(reports,
            (Lines{"CAP:5: the disk before this line lists 1 entries but its count line says 2",
                   "CAP:5: the disk before this line lists 10 bytes in files but its count line "
                   "says 11",
                   "CAP:9: the disk before this line has no \"bytes free\" figure; 0 bytes free "
                   "written"}));
}

// With a separate line for folders, the file count covers files alone: 2 files and 1 folder were
// read against counts of 1 and 1. The byte total, 1 + 2 = 3, agrees, so one report is expected and
// no second one about bytes.
TEST(Import, WindowsCountsOfFilesAndFoldersAreCheckedApart) {
  Lines reports;
  std::vector<katuva::Disk> disks = imported(
      {" Volume in drive C is WIN95", " Directory of C:\\", "",
       "WINDOWS        <DIR>        01-01-97  12:00a WINDOWS",
       "A        TXT             1  01-01-97  12:00a a.txt",
       "B        TXT             2  01-01-97  12:00a b.txt",
       "         1 file(s)              3 bytes", "         1 dir(s)           9,999 bytes free"},
      reports);
  ASSERT_EQ(disks.size(), 1u);
  // The disagreement costs no data: the two files and the folder are all kept.
  EXPECT_EQ(disks[0].entries.size(), 3u);
  EXPECT_EQ(disks[0].freeBytes, 9999u);
  EXPECT_EQ(reports, (Lines{"CAP:8: the disk before this line lists 2 files and 1 folders but its "
                            "count lines say 1 and 1"}));
}

// The count of 2 folders is met by the "." and ".." lines alone, so they must be counted before
// they are dropped from the entries; otherwise a report about folder counts would appear here.
TEST(Import, DotEntriesCountButAreNotListedAndEmptyDisksStand) {
  Lines reports;
  std::vector<katuva::Disk> disks = imported(
      {" Volume in drive C is WIN95", " Directory of C:\\GAMES", "",
       ".              <DIR>        01-01-97  12:00a .",
       "..             <DIR>        01-01-97  12:00a ..",
       "CHESS    EXE        40,000  10-20-85  12:00p chess.exe",
       "         1 file(s)         40,000 bytes", "         2 dir(s)      98,304,000 bytes free",
       "", " Volume in drive A has no label", " Directory of A:\\", "", "File not found"},
      reports);
  ASSERT_EQ(disks.size(), 2u);
  ASSERT_EQ(disks[0].entries.size(), 1u);
  EXPECT_EQ(disks[0].freeBytes, 98304000u);
  EXPECT_TRUE(disks[1].entries.empty());
  EXPECT_EQ(reports, (Lines{"CAP:14: the disk before this line has no \"bytes free\" figure; 0 "
                            "bytes free written"}));
}

// Without a volume or directory line no disk is ever opened, so even the well-formed entry line of
// the first capture is reported as belonging nowhere. The error comes after the whole input has
// been read.
TEST(Import, AFileWithoutAListingFails) {
  // DOS 1.1 (no volume line), DIR /B (names alone), a DOS in another language
  const std::string captures[] = {
      "COMMAND  COM     4959   5-07-82  12:00p\r\n       1 File(s)\r\n",
      "COMMAND.COM\r\nAUTOEXEC.BAT\r\n",
      " Datentr\x84ger in Laufwerk A hat keine Bezeichnung\r\n Verzeichnis von A:\\\r\n",
  };
  for (const std::string& capture : captures) {
    Lines reports;
    // The call is wrapped by hand instead of using EXPECT_THROW because the text of the error is
    // compared too.
    try {
      katuva::importCapture(capture, "CAP", reports);
      ADD_FAILURE() << "no error for " << capture;
    } catch (const katuva::Error& error) {
      EXPECT_STREQ(error.what(),
                   "CAP: no DIR listing found (no \" Volume in drive\" or \" Directory of\" line)");
    }
    // The list is passed by reference, so what was added before the throw can still be read here.
    // Each of the three captures has two lines, hence two reports.
    EXPECT_EQ(reports.size(), 2u) << capture;  // each line reported first
    EXPECT_EQ(reports.at(0).rfind("CAP:1: not a line of a listing: ", 0), 0u);
  }
}

// A folder and a missing path fail with different texts, the second carrying the system's reason.
// Both fail before a line is read, which the empty report list at the end confirms.
TEST(Import, ACaptureMustBeAReadableFile) {
  test_support::TempDir tmp;
  Lines reports;
  struct {
    std::string path, message;
  } cases[] = {
      {tmp.path, tmp.path.string() + ": not a file of DIR output"},
      {tmp / "missing.txt", tmp / "missing.txt" + ": cannot be read (No such file or directory)"}};
  for (const auto& c : cases) {
    try {
      katuva::importFile(c.path, reports);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const katuva::Error& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  EXPECT_TRUE(reports.empty());
}

// The folders' own counts and the closing total must all agree for the reports to stay empty: in
// the Windows capture 260,000 + 31,000 = 291,000, plus 5,000 = 296,000, and the 3 folders are DOCS
// and the two dot entries. Those two are counted but not listed, which leaves four entries.
TEST(Import, DirSIsOneDiskWithEveryFolderAndTheLastFreeFigure) {
  struct {
    const char* era;
    Lines lines;
  } cases[] = {
      {"MS-DOS 6", test_support::kDos6TreeLines},
      {"Windows 95",
       {" Volume in drive A is WORK", " Volume Serial Number is 1234-5678", " Directory of A:\\",
        "", "BUDGET   WK1       260,000  02-02-86  10:00a budget.wk1",
        "LETTER   DOC        31,000  01-01-86   1:00p letter.doc",
        "DOCS           <DIR>        01-01-86   1:00p Docs",
        "         2 file(s)        291,000 bytes", "", " Directory of A:\\Docs", "",
        ".              <DIR>        01-01-86   1:00p .",
        "..             <DIR>        01-01-86   1:00p ..",
        "INNER    TXT         5,000  01-01-86   1:00p inner.txt",
        "         1 file(s)          5,000 bytes", "", "     Total files listed:",
        "         3 file(s)        296,000 bytes", "         3 dir(s)       1,160,704 bytes free"}},
  };
  for (const auto& c : cases) {
    Lines reports;
    std::vector<katuva::Disk> disks = imported(c.lines, reports);
    EXPECT_EQ(reports, Lines{}) << c.era;
    ASSERT_EQ(disks.size(), 1u) << c.era;
    EXPECT_EQ(disks[0].label, "WORK");
    EXPECT_EQ(disks[0].freeBytes, 1160704u) << c.era;
    ASSERT_EQ(disks[0].entries.size(), 4u) << c.era;
    const char* names[] = {"BUDGET", "LETTER", "DOCS", "INNER"};
    // A parent is spelled as in the " Directory of" line, not as in the folder's own entry: the
    // Windows capture has the entry DOCS but the path A:\Docs. The first letter of the era, M or
    // W, picks the spelling.
    const char* parents[] = {"", "", "", c.era[0] == 'M' ? "DOCS" : "Docs"};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(disks[0].entries[i].name, names[i]) << c.era;
      EXPECT_EQ(disks[0].entries[i].parent, parents[i]) << c.era;
    }
  }
}

TEST(Import, AFolderOfDirSWhoseCountDisagreesIsNamed) {
  Lines reports;
  imported({" Volume in drive A is WORK", " Directory of A:\\", "",
            "DOCS         <DIR>         01-01-86   1:00p", "        1 file(s)              0 bytes",
            " Directory of A:\\DOCS", "INNER    TXT         5,000 01-01-86   1:00p",
            "        1 file(s)          4,000 bytes", "Total files listed:",
            "        2 file(s)          5,000 bytes", "                     1,160,704 bytes free"},
           reports);
  EXPECT_EQ(reports, (Lines{"CAP:9: the folder DOCS before this line lists 5000 bytes in files but "
                            "its count line says 4000"}));
}

TEST(Import, DirWIsRefusedForItHasNoSizes) {
  const Lines captures[] = {
      {" Volume in drive A is WORK", " Directory of A:\\", "",
       "BUDGET.WK1      LETTER.DOC      [DOCS]", "        3 file(s)        291,000 bytes",
       "                     1,160,704 bytes free"},
      {" Volume in drive A is WORK", " Directory of  A:\\", "",
       "BUDGET   WK1    LETTER   DOC    DOCS", "        3 File(s)   1160704 bytes free"},
  };
  for (const Lines& lines : captures) {
    Lines reports;
    try {
      imported(lines, reports);
      ADD_FAILURE() << lines[3];
    } catch (const katuva::Error& error) {
      EXPECT_STREQ(error.what(),
                   "CAP:4: DIR /W output: it shows names without sizes, dates or times; capture "
                   "the listing with DIR alone (or DIR /S)");
    }
  }
}

// A capture cut in the middle of an entry line ends in a name and an extension, as a line of
// DIR /W does: after entry lines it is a line of no listing, and the rest is imported.
TEST(Import, ACaptureCutInAnEntryLineIsImportedWithWarnings) {
  Lines reports;
  const std::vector<katuva::Disk> disks =
      imported({" Volume in drive A is WORK", " Directory of  A:\\", "",
                "BUDGET   WK1   260000   2-02-86  10:00a", "LETTER   DOC"},
               reports);
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].entries.size(), 1u);
  // The cut also took the count line, but that brings no report of its own; the missing free
  // figure alone is reported.
  EXPECT_EQ(reports, (Lines{"CAP:5: not a line of a listing: LETTER   DOC",
                            "CAP:6: the disk before this line has no \"bytes free\" figure; 0 "
                            "bytes free written"}));
}

// Bytes above 127 must come through unchanged, with no conversion to another character set. The
// literals are split after some escapes because a hex escape swallows every hex digit that
// follows: "\x9aBER" would take the B and the E into the number.
TEST(Import, CodePageNamesAndLabelsKeepTheirBytes) {
  Lines reports;
  std::vector<katuva::Disk> disks =
      imported({" Volume in drive A is FRAN\x80"
                "AIS",
                " Directory of  A:\\", "", "CAF\x90     TXT      100   1-02-86   1:05p",
                "\x9a"
                "BER     BAS      200   1-02-86   1:05p",
                "\x8e"
                "BER     BAS      200   1-02-86   1:05p",
                "        3 File(s)     1000 bytes free"},
               reports);
  EXPECT_EQ(reports, Lines{});
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].label,
            "FRAN\x80"
            "AIS");
  ASSERT_EQ(disks[0].entries.size(), 3u);
  EXPECT_EQ(disks[0].entries[0].name, "CAF\x90");
  EXPECT_EQ(disks[0].entries[1].name,
            "\x9a"
            "BER");
  EXPECT_EQ(disks[0].entries[2].name,
            "\x8e"
            "BER");
}

// The long line stands before the volume line, and the disk after it is still read: its count of 0
// files matches its lack of entries, so the shortened quotation is the sole report.
TEST(Import, ALongLineIsQuotedByItsFirst80CharactersAndItsLength) {
  Lines reports;
  imported({std::string(10000, 'x'), kVolume, kDirectory, "        0 File(s)     1000 bytes free"},
           reports);
  EXPECT_EQ(reports, Lines{"CAP:1: not a line of a listing: " + std::string(80, 'x') +
                           "... (10000 characters)"});
}

}  // namespace
