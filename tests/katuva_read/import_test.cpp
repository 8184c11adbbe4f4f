// DIR output typed as DOS 3, 5, 6 and Windows 95 printed it, imported by katuva and read back
// by the analyser: every disk's free bytes, used bytes and count must come through exactly.
#include <algorithm>

#include "tests/katuva_read/read_support.h"
#include "tests/support/captures.h"

namespace {

// A line of a listing file, there before a run that must leave the file as it was.
const std::string kKeep = "KEEP     TXT       10  01-01-90  12:00a\r\n";

using read_test::readBytes;
using read_test::Row;
using read_test::runKatuva;
using read_test::summaryRows;
using read_test::TempDir;
using read_test::writeBytes;

// `lines`, each ended by `end`.
std::string capture(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  // The last line gets its ending too, so captures can be joined with + and the next one still
  // starts on a line of its own. An empty string in `lines` becomes a blank line.
  for (const std::string& line : lines) text += line + end;
  return text;
}

// DOS 3.3: two disks, the second without a label, with the prompts typed between them.
const std::string kDos3 = capture({
    "A>dir",
    "",
    " Volume in drive A is GAMES",
    " Directory of  A:\\",
    "",
    "CHESS    EXE    40000  10-20-85  12:00p",
    "README   TXT      512   1-01-86   1:00p",
    "SAVES        <DIR>     11-11-86   9:05a",
    "        3 File(s)    250880 bytes free",
    "",
    "A>dir b:",
    "",
    " Volume in drive B has no label",
    " Directory of  B:\\",
    "",
    "LETTER   DOC    31000   2-02-86  10:00a",
    "        1 File(s)    330752 bytes free",
});
// The fields are free, used and records. Used is 40000 + 512 = 40512, a sum DOS 3 doesn't print,
// and the SAVES folder counts as a record without adding bytes: two files and one folder make 3.
const Row kDos3Games{250880, 40512, 3};
const Row kDos3NoLabel{330752, 31000, 1};

// MS-DOS 5: serial number, lower-case "file(s)", the bytes used and then free on two lines.
const std::string kDos5 = capture({
    "",
    " Volume in drive C is DOS5",
    " Volume Serial Number is 1A2B-3C4D",
    " Directory of C:\\",
    "",
    "COMMAND  COM     47845 04-09-91   5:00a",
    "DOS          <DIR>     06-01-92  12:00a",
    "WINA20   386      9349 04-09-91   5:00a",
    "        3 file(s)      57194 bytes",
    "                    21309440 bytes free",
});
// 47845 + 9349 = 57194, the same as the figure on the "file(s)" line; the DOS folder is the third
// record.
const Row kDos5Row{21309440, 57194, 3};

// MS-DOS 6.22: thousands separators in sizes and figures.
const std::string kDos6 = capture({
    "",
    " Volume in drive C is MS-DOS_6",
    " Volume Serial Number is 1E4F-2A17",
    " Directory of C:\\",
    "",
    "COMMAND  COM        54,645 05-31-94   6:22a",
    "AUTOEXEC BAT           182 06-01-94   6:29a",
    "DOS          <DIR>         06-01-94   6:22a",
    "BIG      DAT     1,234,567 12-31-95  11:59p",
    "        4 file(s)      1,289,394 bytes",
    "                    42,123,264 bytes free",
});
// 54645 + 182 + 1234567 = 1289394. A separator misread in any size or in the free figure would
// show up in this row.
const Row kDos6Row{42123264, 1289394, 4};

// Windows 95: long names at the line end, folders counted apart as "dir(s)".
const std::vector<std::string> kWin95Lines = {
    "",
    " Volume in drive C is WIN95",
    " Volume Serial Number is 2A3B-1C0D",
    " Directory of C:\\",
    "",
    "WINDOWS        <DIR>        01-01-97  12:00a WINDOWS",
    "COMMAND  COM        93,880  08-24-96  11:11a COMMAND.COM",
    "LONGFI~1 TXT         1,234  03-05-97   3:45p Long file name.txt",
    "MYDOCU~1       <DIR>        03-05-97   3:46p My Documents",
    "         2 file(s)         95,114 bytes",
    "         2 dir(s)      98,304,000 bytes free",
};
// Built from `kWin95Lines`, which has to stay defined above it: namespace-scope objects of one
// source file are initialised in order of definition. The lines are kept apart so that the same
// listing can also be made with other line ends.
const std::string kWin95 = capture(kWin95Lines);
// The record count is the sum of two figures in the capture, 2 file(s) + 2 dir(s) = 4, because
// folders are records as well. Used is 93880 + 1234 = 95114.
const Row kWin95Row{98304000, 95114, 4};

// Imports `text` as one capture file; returns the listing written and the run's result.
read_test::Result importText(const TempDir& tmp, const std::string& text, std::string& listing) {
  std::string file = tmp / "CAPTURE.TXT";
  writeBytes(file, text);
  std::string out = tmp / "LIST.TEM";
  read_test::Result result = runKatuva({"-o", out, "--import", file});
  // Read whatever the exit status was, so callers check `status` before they trust `listing`.
  listing = readBytes(out);
  return result;
}

TEST(Import, EachEraOfDirOutputGivesTheTrueFigures) {
  // `rows` and `labels` run in the order of the disks in the capture, and an empty label stands
  // for a disk that has none. `era` only names the case in failure messages.
  struct {
    const char* era;
    std::string text;
    std::vector<Row> rows;
    std::vector<std::string> labels;
  } cases[] = {
      {"DOS 3", kDos3, {kDos3Games, kDos3NoLabel}, {"GAMES", ""}},
      {"DOS 5", kDos5, {kDos5Row}, {"DOS5"}},
      {"DOS 6", kDos6, {kDos6Row}, {"MS-DOS_6"}},
      {"Windows 95", kWin95, {kWin95Row}, {"WIN95"}},
      {"Windows 95, LF line ends", capture(kWin95Lines, "\n"), {kWin95Row}, {"WIN95"}},
      {"Windows 95, CR line ends", capture(kWin95Lines, "\r"), {kWin95Row}, {"WIN95"}},
  };
  for (const auto& c : cases) {
    // A new folder for each case: katuva adds to a listing that already exists, so a shared
    // LIST.TEM would carry the disks of earlier cases into the rows compared here.
    TempDir tmp;
    std::string listing;
    read_test::Result result = importText(tmp, c.text, listing);
    ASSERT_EQ(result.status, 0) << c.era << ": " << result.err;
    EXPECT_EQ(summaryRows(listing), c.rows) << c.era << "\n" << listing;
    std::string volumes;
    // `volumeLine` is given the label alone, so the drive letter of the capture, C in most of
    // these, plays no part in the line expected.
    for (const std::string& label : c.labels) volumes += katuva::volumeLine(label) + "\r\n";
    std::string found;
    // Collects each piece from " Volume" to its line end. " Volume Serial Number is ..." matches
    // too, so the comparison below also fails if a serial number line is carried into the listing.
    for (std::size_t at = listing.find(" Volume"); at != std::string::npos;
         at = listing.find(" Volume", at + 1)) {
      found += listing.substr(at, listing.find("\r\n", at) + 2 - at);
    }
    EXPECT_EQ(found, volumes) << c.era;
  }
}

TEST(Import, TheEntriesOfAnEraKeepTheirDatesTimesAndShortNames) {
  TempDir tmp;
  std::string listing;
  ASSERT_EQ(importText(tmp, kWin95, listing).status, 0);
  katuva::Entry longName;
  longName.name = "LONGFI~1";
  longName.ext = "TXT";
  longName.size = 1234;
  // 3:45p has to come back as 15:45 and the year 97 as 1997. The size above was captured as 1,234.
  longName.stamp = katuva::Stamp{1997, 3, 5, 15, 45};
  // With the line end included in the search, the entry must stop after its time: "Long file
  // name.txt" left at the end of the line would make this fail.
  EXPECT_NE(listing.find(katuva::entryLine(longName) + "\r\n"), std::string::npos) << listing;
  katuva::Entry folder;
  folder.name = "WINDOWS";
  folder.folder = true;
  // 12:00a is midnight, hour 0, not 12.
  folder.stamp = katuva::Stamp{1997, 1, 1, 0, 0};
  EXPECT_NE(listing.find(katuva::entryLine(folder) + "\r\n"), std::string::npos) << listing;
}

TEST(Import, ListingsJoinedByCopyBAreAllRead) {
  // COPY /B A+B+C leaves the end mark of each part in the joined file
  TempDir tmp;
  std::string listing;
  // DOS 6 and Windows 95 are joined with no end mark between them, so both kinds of joint are
  // covered, as well as a mark at the very end of the file.
  read_test::Result result =
      importText(tmp, kDos3 + "\x1a" + kDos5 + "\x1a" + kDos6 + kWin95 + "\x1a", listing);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(summaryRows(listing),
            (std::vector<Row>{kDos3Games, kDos3NoLabel, kDos5Row, kDos6Row, kWin95Row}));
  // the two prompts are the only lines that belong to no listing
  std::string file = tmp / "CAPTURE.TXT";
  // The whole error text is compared, so a warning about an end mark or a blank line would fail
  // here. `kDos3` has ten lines before its second prompt, hence 11.
  EXPECT_EQ(result.err, "katuva: warning: " + file + ":1: not a line of a listing: A>dir\n" +
                            "katuva: warning: " + file +
                            ":11: not a line of a listing: A>dir b:\n");
}

TEST(Import, StrayLinesAreShownWithTheirControlBytesEscaped) {
  // a terminal log keeps the escape sequences of the session: shown raw, they would retitle
  // and clear the user's terminal
  TempDir tmp;
  std::string listing;
  read_test::Result result =
      importText(tmp, "\x1b]0;owned\x07\x1b[2J\r\n" + kDos5 + "caf\xc3\xa9 \x9b\\\r\n", listing);
  ASSERT_EQ(result.status, 0) << result.err;
  std::string file = tmp / "CAPTURE.TXT";
  // The stray line at the end is number 12: one line before `kDos5` and the ten of `kDos5` itself.
  // The UTF-8 bytes of the accented letter are shown as they are, while the lone \x9b, a control
  // byte to some terminals, is escaped. A real backslash is doubled, so it can't be mistaken for
  // the start of an escape.
  EXPECT_EQ(result.err, "katuva: warning: " + file +
                            ":1: not a line of a listing: \\x1b]0;owned\\x07\\x1b[2J\n" +
                            "katuva: warning: " + file +
                            ":12: not a line of a listing: caf\xc3\xa9 \\x9b\\\\\n");
  EXPECT_EQ(summaryRows(listing), (std::vector<Row>{kDos5Row}));
}

TEST(Import, SeveralCaptureFilesAreAppendedInOrder) {
  TempDir tmp;
  writeBytes(tmp / "one.txt", kDos5);
  writeBytes(tmp / "two.txt", kDos6);
  std::string out = tmp / "LIST.TEM";
  // The files are named in the reverse of their alphabetical order, so the rows expected below
  // hold only if the command line decides the order.
  read_test::Result result = runKatuva({"--import", "-o", out, tmp / "two.txt", tmp / "one.txt"});
  ASSERT_EQ(result.status, 0) << result.err;
  // These two captures contain no typed prompts, so nothing is left over to warn about.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(summaryRows(readBytes(out)), (std::vector<Row>{kDos6Row, kDos5Row}));
}

TEST(Import, EveryCaptureStyleGivesAListingTheCheckPasses) {
  for (const std::string& text : {kDos3, kDos5, kDos6, kWin95, kDos3 + "\x1a" + kWin95}) {
    TempDir tmp;
    std::string listing;
    ASSERT_EQ(importText(tmp, text, listing).status, 0);
    // The DOS 6 and Windows 95 captures have thousands separators, which the check reports, so an
    // empty result also means the import wrote plain figures.
    EXPECT_TRUE(katuva::checkListing(listing).empty()) << listing;
  }
}

// MS-DOS 6.22's DIR /S of one floppy.
const std::string kDos6Tree = capture(test_support::kDos6TreeLines);

TEST(Import, DirSOfAFloppyIsOneDiskHoldingEveryFolder) {
  TempDir tmp;
  std::string listing;
  read_test::Result result = importText(tmp, kDos6Tree, listing);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // one disk: BUDGET.WK1, LETTER.DOC, DOCS and DOCS\INNER.TXT, 296000 bytes, the floppy's free
  EXPECT_EQ(summaryRows(listing), (std::vector<Row>{{1160704, 296000, 4}}));
  // INNER.TXT is counted among the four records, but the heading of its folder must not be carried
  // over.
  EXPECT_EQ(listing.find("Directory of A:\\DOCS"), std::string::npos) << listing;
  EXPECT_TRUE(katuva::checkListing(listing).empty()) << listing;
}

TEST(Import, CodePageLinesAndLabelsComeThroughByteForByte) {
  TempDir tmp;
  std::string listing;
  // The literals are split after some hex escapes because an escape takes in every hex digit that
  // follows: "\x80AIS" would read the A as part of the number, and "\x9aBER" the B and the E.
  read_test::Result result =
      importText(tmp,
                 capture({" Volume in drive A is FRAN\x80"
                          "AIS",
                          " Directory of  A:\\", "", "CAF\x90     TXT      100   1-02-86   1:05p",
                          "\x9a"
                          "BER     BAS      200   1-02-86   1:05p",
                          "\x8e"
                          "BER     BAS      300   1-02-86   1:05p",
                          "        3 File(s)     1000 bytes free"}),
                 listing);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Only the layout changes: 1-02-86 and 1:05p gain a leading zero and the columns are set anew,
  // while the bytes above 0x7f stay as they were.
  EXPECT_EQ(listing,
            "\r\n Volume in drive A is FRAN\x80"
            "AIS\r\n Directory of  A:\\\r\n\r\n"
            "CAF\x90     TXT      100  01-02-86  01:05p\r\n"
            "\x9a"
            "BER     BAS      200  01-02-86  01:05p\r\n"
            "\x8e"
            "BER     BAS      300  01-02-86  01:05p\r\n"
            "        3 File(s)            1000 bytes free\r\n");
  // Used is 100 + 200 + 300 = 600, summed from the entries since the capture gives only the free
  // figure.
  EXPECT_EQ(summaryRows(listing), (std::vector<Row>{{1000, 600, 3}}));
}

TEST(Import, ACaptureWithoutAListingFailsAndLeavesTheFileAsItWas) {
  TempDir tmp;
  const std::string out = tmp / "LIST.TEM";
  writeBytes(tmp / "b.txt", "COMMAND.COM\r\nAUTOEXEC.BAT\r\n");  // DIR /B
  read_test::Result result = runKatuva({"-o", out, "--import", tmp / "b.txt"});
  EXPECT_EQ(result.status, 1);
  // Searched for rather than compared whole, so other messages may stand beside this one.
  EXPECT_NE(result.err.find("katuva: " + tmp / "b.txt" +
                            ": no DIR listing found (no \" Volume in drive\" or \" Directory of\" "
                            "line)\n"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(tmp.exists("LIST.TEM"));  // not made
  // The same refusal again, now with a listing already there: it must keep its exact bytes.
  writeBytes(out, kKeep);
  EXPECT_EQ(runKatuva({"-o", out, "--import", tmp / "b.txt"}).status, 1);
  EXPECT_EQ(readBytes(out), kKeep);
  // DIR /W output: refused, the file as it was
  writeBytes(tmp / "w.txt", capture({" Volume in drive A is WORK", " Directory of A:\\", "",
                                     "BUDGET.WK1      LETTER.DOC      [DOCS]",
                                     "        3 file(s)        291,000 bytes",
                                     "                     1,160,704 bytes free"}));
  result = runKatuva({"-o", out, "--import", tmp / "w.txt"});
  EXPECT_EQ(result.status, 1);
  // The names stand on the fourth line of the capture, after the volume line, the directory line
  // and a blank.
  EXPECT_EQ(result.err, "katuva: " + tmp / "w.txt" +
                            ":4: DIR /W output: it shows names without sizes, dates or times; "
                            "capture the listing with DIR alone (or DIR /S)\n");
  EXPECT_EQ(readBytes(out), kKeep);
  // and the check says what the analysers would make of it (besides the thousands separators)
  std::vector<katuva::CheckFinding> found = katuva::checkListing(readBytes(tmp / "w.txt"));
  // The capture's separators give findings of their own, so the one about DIR /W is picked by its
  // text and not by its position.
  auto wide = std::find_if(found.begin(), found.end(), [](const katuva::CheckFinding& f) {
    return f.what.find("DIR /W") != std::string::npos;
  });
  // Must stop the test when nothing was found, as the lines below dereference `wide`.
  ASSERT_NE(wide, found.end());
  EXPECT_EQ(wide->disk, 1);
  EXPECT_EQ(wide->line, 4u);
  EXPECT_EQ(wide->what,
            "1 line shows names without sizes (DIR /W output): the analysers count no bytes for "
            "those files; capture the listing with DIR alone");
}

}  // namespace
