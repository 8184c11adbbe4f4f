// Whole TOLIX runs on the test console: file dialogue, report files, halt menus, the echo,
// the table limits and the line reading.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/xref/tolix_run.h"

namespace xref {
namespace {

using testing::cells;
using testing::continuationLine;
using testing::headerLines;
using testing::recordLine;
using testing::refs;
using testing::TempDir;
using testing::TolixRun;

const std::string kShiftF1 = std::string("\0T", 2);

// A small program and its report, worked out by hand: the keys sorted by their codes (the
// number keys first, they begin with blanks), each with its line-number texts.
const std::string kSmall =
    "10 PRINT A$(I);\"X\"\r\n"
    "20 GOTO 10\r\n"
    "30 PRINT \"HI\":GOTO 20\r\n";

std::string smallBody() {
  return recordLine(1, "      10", refs({20})) + recordLine(2, "      20", refs({30})) +
         recordLine(3, "A$*     ", refs({10})) + recordLine(4, "GOTO    ", refs({20, 30})) +
         recordLine(5, "HI      ", refs({30})) + recordLine(6, "I       ", refs({10})) +
         recordLine(7, "PRINT   ", refs({10, 30})) + recordLine(8, "X       ", refs({10}));
}

const std::string kSmallReport = headerLines("PROG.BAS") + smallBody() + "\x1a";
const std::string kHeaderAlone = headerLines("PROG.BAS") + "\x1a";

TEST(Run, DefaultsGiveTheReportUnderTheHeader) {
  TempDir dir;
  dir.write("PROG.BAS", kSmall);
  TolixRun t(dir);
  t.files("PROG.BAS");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(dir.read("PROG.XRF"), kSmallReport);
}

TEST(Run, ShiftF1EndsTheIntroductionWithoutItsPrompt) {
  TempDir dir;
  dir.write("PROG.BAS", kSmall);
  console::TestConsole tc(dir.path);
  tc.keys->press(kShiftF1);
  tc.keys->answer("");
  tc.keys->answer("PROG.BAS");
  tc.keys->answer("");
  EXPECT_EQ(console::runProgram(*tc.con, runTolix), 0);
  EXPECT_EQ(dir.read("PROG.XRF"), kSmallReport);
}

TEST(Run, LowerCaseYKeepsTheDefaults) {
  TempDir dir;
  dir.write("PROG.BAS", kSmall);
  TolixRun t(dir);
  t.files("PROG.BAS", "", "y");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(dir.read("PROG.XRF"), kSmallReport);
  EXPECT_EQ(t.row(1).substr(0, 27), "INPUT FILE NAME   :PROG.BAS");
}

TEST(Run, TheFileDialogueShowsTheDefaultOutputName) {
  TempDir dir;
  dir.write("PROG.BAS", kSmall);
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.run();
  EXPECT_EQ(t.row(2).substr(0, 28), "OUTPUT FILE NAME  :PROG.XRF ");
  EXPECT_EQ(t.row(3).substr(0, 20), "RETURN OR NEW NAME  ");
}

TEST(Run, ANameWithoutDotGivesXrf) {
  TempDir dir;
  dir.write("PROG", kSmall);
  TolixRun t(dir);
  t.files("PROG");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(t.row(2).substr(0, 23), "OUTPUT FILE NAME  :XRF ");
  EXPECT_EQ(dir.read("XRF"), headerLines("PROG") + smallBody() + "\x1a");
}

TEST(Run, TheDefaultOutputNameKeepsTheFolderAndTakesTheDotOfTheLastComponent) {
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"PROG.BAS", "PROG.XRF"},      // no folder part: the first "." of the name
      {"PROG.OLD.BAS", "PROG.XRF"},  //
      {"PROG", "XRF"},               //
      {".BAS", ".XRF"},              //
      {"SUB.DIR/LUNAR.BAS", "SUB.DIR/LUNAR.XRF"},
      {"./LUNAR.BAS", "./LUNAR.XRF"},
      {"../PROG.BAS", "../PROG.XRF"},
      {"..\\PROG.BAS", "..\\PROG.XRF"},
      {"A\\B.C\\PROG.OLD.BAS", "A\\B.C\\PROG.XRF"},
      {"B:PROG.BAS", "B:PROG.XRF"},
      {"c:PROG.BAS", "c:PROG.XRF"},
      {"B:\\GAMES\\LUNAR.BAS", "B:\\GAMES\\LUNAR.XRF"},
      {"/tmp/x.y/LUNAR.BAS", "/tmp/x.y/LUNAR.XRF"},
      {"SUB.DIR/LUNAR", "XRF"},  // a last component without "." gives "XRF" alone
      {"SUB.DIR/", "XRF"},       //
      {"B:PROG", "XRF"},         //
      {"B:", "XRF"},             //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(defaultOutputName(c.input), c.output) << c.input;
  }
}

TEST(Run, TheDefaultReportOfANameInAFolderLandsInThatFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "SUB.DIR");
  dir.write("SUB.DIR/LUNAR.BAS", kSmall);
  TolixRun t(dir);
  t.files("SUB.DIR/LUNAR.BAS");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(t.row(2).substr(0, 37), "OUTPUT FILE NAME  :SUB.DIR/LUNAR.XRF ");
  EXPECT_EQ(dir.read("SUB.DIR/LUNAR.XRF"), headerLines("SUB.DIR/LUNAR.BAS") + smallBody() + "\x1a");
  EXPECT_FALSE(dir.exists("SUB.XRF"));
}

// The record of key in a report, from its number on: "" when the key has no record.
std::string recordOf(const std::string& report, const std::string& key) {
  const size_t at = report.find(" " + key + "     ");
  if (at == std::string::npos || at < 4) return "";
  return report.substr(at + 1, report.find("\r\n", at) - at - 1);
}

TEST(Run, TheExampleGameIsCrossReferenced) {
  std::ifstream in(std::string(SOURCE_DIR) + "/examples/GALLOWS.BAS", std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(program.empty());
  TempDir dir;
  dir.write("GALLOWS.BAS", program);
  TolixRun t(dir);
  t.files("GALLOWS.BAS");
  EXPECT_EQ(t.run(), 0);
  const std::string report = dir.read("GALLOWS.XRF");
  EXPECT_EQ(report.substr(0, headerLines("GALLOWS.BAS").size()), headerLines("GALLOWS.BAS"));
  const auto record = [](const std::string& key, const std::vector<int>& lines) {
    const std::string texts = refs(lines);
    return key + "     " + texts + std::string(60 - texts.size(), ' ');
  };
  EXPECT_EQ(recordOf(report, "GOSUB   "), record("GOSUB   ", {150, 160}));
  EXPECT_EQ(recordOf(report, "RETURN  "), record("RETURN  ", {595, 670}));
  EXPECT_EQ(recordOf(report, "W$*     "), record("W$*     ", {30, 40, 120}));
  EXPECT_EQ(recordOf(report, "INSTR*  "), record("INSTR*  ", {260}));
  EXPECT_EQ(recordOf(report, "A$      "), record("A$      ", {190, 200, 210, 240}));
  EXPECT_EQ(report.back(), '\x1a');
}

TEST(Run, ATypedOutputNameReplacesTheDefault) {
  TempDir dir;
  dir.write("PROG.BAS", kSmall);
  dir.write("OUT.LST", "old contents");
  TolixRun t(dir);
  t.files("PROG.BAS", "OUT.LST");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(dir.read("OUT.LST"), kSmallReport);
  EXPECT_FALSE(dir.exists("PROG.XRF"));
}

TEST(Run, TheInputFileIsRefusedAsOutputAndTheNameAskedAgain) {
  TempDir dir;
  dir.write("PROG.XRF", kSmall);
  TolixRun t(dir);
  t.files("PROG.XRF");            // Return keeps the default PROG.XRF: the input itself
  t.tc.keys->answer("prog.xrf");  // the same file in other letters
  t.tc.keys->answer("OUT.TXT");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(dir.read("PROG.XRF"), kSmall);
  EXPECT_EQ(dir.read("OUT.TXT"), headerLines("PROG.XRF") + smallBody() + "\x1a");
}

TEST(Run, AMissingInputFileEndsTheRunBeforeAnyOutput) {
  TempDir dir;
  TolixRun t(dir);
  t.files("NONE.BAS");
  EXPECT_EQ(t.run(), 1);
  EXPECT_FALSE(dir.exists("NONE.XRF"));
  bool shown = false;
  for (int r = 1; r <= 25; ++r) shown |= t.row(r).find("File not found") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST(Run, ThePrinterTakesTheReportAsAFileWould) {
  TempDir dir;
  dir.write("PROG.BAS", kSmall);
  TolixRun t(dir);
  t.files("PROG.BAS", "LPT1:");
  EXPECT_EQ(t.run(), 0);
  std::string printed = t.tc.printer;
  if (!printed.empty() && printed.back() == '\x1a') printed.pop_back();
  EXPECT_EQ(printed, headerLines("PROG.BAS") + smallBody());
  EXPECT_FALSE(dir.exists("PROG.XRF"));
}

TEST(Run, AnEmptyInputGivesTheHeaderAloneAndOneSortCycle) {
  TempDir dir;
  dir.write("PROG.BAS", "");
  TolixRun t(dir);
  t.files("PROG.BAS");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(dir.read("PROG.XRF"), kHeaderAlone);
  const std::string progress = " 10:20:30 SORT data  1  0  0 ";
  EXPECT_EQ(cells(t.tc, 1, 40, 37), progress + std::string(37 - progress.size(), ' '));
}

TEST(Run, OneEntryMakesOneCycleShownWhiteOnBlack) {
  TempDir dir;
  dir.write("PROG.BAS", "10 END\r\n");
  TolixRun t(dir);
  t.files("PROG.BAS");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(dir.read("PROG.XRF"),
            headerLines("PROG.BAS") + recordLine(1, "END     ", refs({10})) + "\x1a");
  EXPECT_EQ(cells(t.tc, 1, 40, 29), " 10:20:30 SORT data  1  1  0 ");
  const console::Cell& c = t.tc.con->screen().at(1, 41);
  EXPECT_EQ(c.fg, 7);
  EXPECT_EQ(c.bg, 0);
}

// ---------------------------------------------------------------------------------------------
// The echo
// ---------------------------------------------------------------------------------------------

TEST(Echo, LinesGoToTheThreeSlotsInTurn) {
  TempDir dir;
  dir.write("PROG.BAS", "10 PRINT A$(I)\r\n20 GOTO 10\r\n30 END\r\n\r\n");
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.run();
  const std::string blank(80, ' ');
  const std::string underscores(80, '_');
  // Line 4 (empty) went to slot 1 with the number of line 30; line 3 stays in slot 0; slot 2
  // was blanked after line 4 and shows its underscores.
  EXPECT_EQ(t.row(10), "   30 " + std::string(74, ' '));
  EXPECT_EQ(t.row(5), "   30 END       " + std::string(64, ' '));
  EXPECT_EQ(t.row(7), underscores);
  EXPECT_EQ(t.row(8), underscores);
  EXPECT_EQ(t.row(12), underscores);
  EXPECT_EQ(t.row(15), blank);
  EXPECT_EQ(t.row(17), underscores);
  EXPECT_EQ(t.row(18), underscores);
  EXPECT_EQ(cells(t.tc, 19, 50, 21), " HIT ANY KEY TO HALT ");
  EXPECT_EQ(t.tc.con->screen().at(19, 50).fg, 23);
  EXPECT_EQ(t.tc.con->screen().at(5, 1).fg, 0);
  EXPECT_EQ(t.tc.con->screen().at(5, 1).bg, 7);
}

TEST(Echo, TheFirstLineShowsItsKeysInSlotOne) {
  TempDir dir;
  dir.write("PROG.BAS", "10 PRINT A$(I);\"X\"\r\n");
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.run();
  EXPECT_EQ(t.row(10).substr(0, 46), "   10 PRINT     A$*       I         X         ");
  EXPECT_EQ(t.row(14), std::string(80, ' '));
  EXPECT_EQ(t.row(17), std::string(80, '_'));
}

// ---------------------------------------------------------------------------------------------
// Halt menus
// ---------------------------------------------------------------------------------------------

// A run with the answers at start-up, then a key that the atPoll-th poll after them takes
// (none when atPoll is 0), then the answer typed at the halt menu.
struct HaltRun {
  TempDir dir;
  TolixRun t{dir};
  HaltRun(const std::string& program, long atPoll, const std::string& answer) {
    dir.write("PROG.BAS", program);
    t.files("PROG.BAS");
    if (atPoll > 0) t.tc.keys->pressAtPoll(atPoll, "x");
    t.tc.keys->answer(answer);
  }
};

TEST(Halt, AKeyWaitingAfterTheIntroductionOpensTheMenuFirst) {
  TempDir dir;
  dir.write("PROG.BAS", kSmall);
  console::TestConsole tc(dir.path);
  tc.keys->press(kShiftF1);
  tc.keys->press("x");
  tc.keys->answer("G");
  EXPECT_EQ(console::runProgram(*tc.con, runTolix), 0);
  EXPECT_FALSE(dir.exists("PROG.XRF"));
  EXPECT_EQ(tc.con->rowText(1).substr(39, 29), " 10:20:30 SORT data  1  0  0 ");
  EXPECT_EQ(tc.con->rowText(7).substr(33, 26), " ||        HALT        || ");
}

TEST(Halt, CAtStartUpGoesOnToTheQuestions) {
  TempDir dir;
  dir.write("PROG.BAS", kSmall);
  console::TestConsole tc(dir.path);
  tc.keys->press(kShiftF1);
  tc.keys->press("x");
  tc.keys->answer("C");
  tc.keys->answer("");
  tc.keys->answer("PROG.BAS");
  tc.keys->answer("");
  EXPECT_EQ(console::runProgram(*tc.con, runTolix), 0);
  EXPECT_EQ(dir.read("PROG.XRF"), kSmallReport);
}

TEST(Halt, AnyOtherAnswerAtStartUpEndsTheRunWithoutFiles) {
  TempDir dir;
  dir.write("PROG.BAS", kSmall);
  console::TestConsole tc(dir.path);
  tc.keys->press(kShiftF1);
  tc.keys->press("x");
  tc.keys->answer("c");
  EXPECT_EQ(console::runProgram(*tc.con, runTolix), 0);
  EXPECT_FALSE(dir.exists("PROG.XRF"));
}

TEST(Halt, AnswersDuringTheScanAndTheSort) {
  const std::string scannedTwoLines =
      headerLines("PROG.BAS") + recordLine(1, "A$*     ", refs({10})) +
      recordLine(2, "I       ", refs({10})) + recordLine(3, "PRINT   ", refs({10})) +
      recordLine(4, "X       ", refs({10})) + "\x1a";
  struct Case {
    const char* what;
    long atPoll;
    const char* answer;
    std::string report;
  };
  const Case cases[] = {
      {"C during the scan continues with the line", 2, "C", kSmallReport},
      {"G during the scan (the poll before line 2) sorts what was read", 2, "G", scannedTwoLines},
      {"stop during the scan leaves the header alone", 3, "", kHeaderAlone},
      // three lines polled, then the first poll of the sort
      {"G during the sort starts it again with the same result", 4, "G", kSmallReport},
      // the poll after the first backward pass
      {"C during the sort goes on", 5, "C", kSmallReport},
      {"stop during the sort leaves the header alone", 4, "S", kHeaderAlone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HaltRun h(kSmall, c.atPoll, c.answer);
    EXPECT_EQ(h.t.run(), 0);
    EXPECT_FALSE(h.t.tc.keys->keysLeft());
    EXPECT_EQ(h.dir.read("PROG.XRF"), c.report);
  }
}

// ---------------------------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------------------------

// Lines of eight distinct five-letter words each, numbered 1, 2, ...: 8 x lines words.
std::string distinctWords(int lines) {
  std::string s;
  int word = 0;
  for (int n = 1; n <= lines; ++n) {
    s += std::to_string(n);
    for (int i = 0; i < 8; ++i, ++word) {
      s += " W" + std::string(1, static_cast<char>('A' + word / 1000 % 26)) +
           std::to_string(1000 + word % 1000).substr(1);
    }
    s += "\r\n";
  }
  return s;
}

TEST(Limits, OutOfSpaceIsReportedOnTheLinesAfterTheLoss) {
  // 250 lines hold 2000 words: the last word of line 250 is lost; line 251 shows the report.
  HaltRun h(distinctWords(252), 0, "G");
  EXPECT_EQ(h.t.run(), 0);
  EXPECT_EQ(cells(h.t.tc, 22, 40, 14), " OUT OF SPACE ");
  const std::string report = h.dir.read("PROG.XRF");
  EXPECT_NE(report.find(recordLine(1999, "WB998   ", refs({250}))), std::string::npos);
  EXPECT_EQ(report.find("WB999"), std::string::npos);
  EXPECT_EQ(report.size(), headerLines("PROG.BAS").size() + 1999 * 80 + 1);
}

TEST(Limits, COnTheOutOfSpaceMenuGoesOnWithTheLine) {
  std::string program = distinctWords(250) + "251 WA000 WZ999\r\n252 WA001\r\n";
  HaltRun h(program, 0, "C");
  h.t.tc.keys->answer("C");
  EXPECT_EQ(h.t.run(), 0);
  const std::string report = h.dir.read("PROG.XRF");
  EXPECT_NE(report.find(recordLine(1, "WA000   ", refs({1, 251}))), std::string::npos);
  EXPECT_NE(report.find(recordLine(2, "WA001   ", refs({1, 252}))), std::string::npos);
  EXPECT_FALSE(h.t.tc.keys->keysLeft());
  EXPECT_EQ(report.find("WZ999"), std::string::npos);
}

TEST(Limits, TheScanEndsAfterLine99999) {
  std::string program;
  for (int n = 1; n < 99999; ++n) program += "\r\n";
  program += "7 SEEN\r\n8 NOTSEEN\r\n";
  TempDir dir;
  dir.write("PROG.BAS", program);
  TolixRun t(dir);
  t.files("PROG.BAS");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(dir.read("PROG.XRF"),
            headerLines("PROG.BAS") + recordLine(1, "SEEN    ", refs({7})) + "\x1a");
}

TEST(Limits, FortyFiveUsesGiveTwoAdjacentRecords) {
  std::string program;
  for (int n = 1; n <= 45; ++n) program += std::to_string(n) + " ZAP\r\n";
  program += "46 ZAPPY\r\n";
  TempDir dir;
  dir.write("PROG.BAS", program);
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.run();
  std::vector<int> first;
  for (int n = 1; n <= 40; ++n) first.push_back(n);
  const std::string r1 = refs(first);
  EXPECT_EQ(dir.read("PROG.XRF"),
            headerLines("PROG.BAS") + recordLine(1, "ZAP     ", r1.substr(0, 60)) +
                continuationLine(r1.substr(60, 60)) + continuationLine(r1.substr(120, 60)) +
                continuationLine(r1.substr(180, 60)) +
                recordLine(2, "ZAP     ", refs({41, 42, 43, 44, 45})) +
                recordLine(3, "ZAPPY   ", refs({46})) + "\x1a");
}

TEST(Limits, TheEleventhTextStandsAloneOnAContinuationLine) {
  std::string program = "10";
  for (int i = 0; i < 11; ++i) program += " Q";
  TempDir dir;
  dir.write("PROG.BAS", program);  // a last line without a line end
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.run();
  EXPECT_EQ(dir.read("PROG.XRF"),
            headerLines("PROG.BAS") +
                recordLine(1, "Q       ", refs({10, 10, 10, 10, 10, 10, 10, 10, 10, 10})) +
                continuationLine("    10") + "\x1a");
}

TEST(Limits, NumberKeysSortBeforeTextAndByTheirBlanks) {
  TempDir dir;
  dir.write("PROG.BAS", "10 GOTO 100\r\n20 X=20:Y=1.5:Z=2\r\n");
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.run();
  EXPECT_EQ(dir.read("PROG.XRF"),
            headerLines("PROG.BAS") + recordLine(1, "       2", refs({20})) +
                recordLine(2, "      20", refs({20})) + recordLine(3, "     1.5", refs({20})) +
                recordLine(4, "     100", refs({10})) + recordLine(5, "GOTO    ", refs({10})) +
                recordLine(6, "X       ", refs({20})) + recordLine(7, "Y       ", refs({20})) +
                recordLine(8, "Z       ", refs({20})) + "\x1a");
}

// ---------------------------------------------------------------------------------------------
// Line reading
// ---------------------------------------------------------------------------------------------

TEST(Lines, CarriageReturnEndsALineAndALoneLineFeedIsADelimiter) {
  TempDir dir;
  using namespace std::string_literals;
  dir.write("PROG.BAS", "10 A\n20 B\r\n30 C\0D\r\n40 E\x1a"s + "50 F\r\n");
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.run();
  EXPECT_EQ(dir.read("PROG.XRF"), headerLines("PROG.BAS") + recordLine(1, "      20", refs({10})) +
                                      recordLine(2, "A       ", refs({10})) +
                                      recordLine(3, "B       ", refs({10})) +
                                      recordLine(4, "CD      ", refs({30})) +
                                      recordLine(5, "E       ", refs({40})) + "\x1a");
}

TEST(Lines, AFileWithoutCarriageReturnsIsReadByLineFeeds) {
  TempDir dir;
  dir.write("PROG.BAS", "10 A\n20 B\n");
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.run();
  EXPECT_EQ(dir.read("PROG.XRF"), headerLines("PROG.BAS") + recordLine(1, "A       ", refs({10})) +
                                      recordLine(2, "B       ", refs({20})) + "\x1a");
}

TEST(Lines, ALineOf300CharactersIsReadAsTwo) {
  const std::string first = "10" + std::string(251, ' ') + "Q1";  // 255 characters
  const std::string second = "77 Z" + std::string(41, ' ');       // the other 45
  TempDir dir;
  dir.write("PROG.BAS", first + second + "\r\n");
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.run();
  EXPECT_EQ(dir.read("PROG.XRF"), headerLines("PROG.BAS") + recordLine(1, "Q1      ", refs({10})) +
                                      recordLine(2, "Z       ", refs({77})) + "\x1a");
}

TEST(Lines, ALineWithoutNumberRecordsOnLineZeroAndBlankLinesNothing) {
  TempDir dir;
  dir.write("PROG.BAS", "PRINT X\r\n   \r\n\r\n20 Y\r\n");
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.run();
  EXPECT_EQ(dir.read("PROG.XRF"), headerLines("PROG.BAS") + recordLine(1, "X       ", refs({0})) +
                                      recordLine(2, "Y       ", refs({20})) + "\x1a");
}

// ---------------------------------------------------------------------------------------------
// The fixture: a BASIC program of some hundred lines and its report worked out apart
// ---------------------------------------------------------------------------------------------

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(SOURCE_DIR) + "/tests/xref/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Fixture, TheLedgerProgramGivesItsExpectedReportByteForByte) {
  TempDir dir;
  dir.write("PROG.BAS", fixture("PROG.BAS"));
  TolixRun t(dir);
  t.files("PROG.BAS");
  EXPECT_EQ(t.run(), 0);
  const std::string expected = fixture("PROG.XRF");
  ASSERT_GT(expected.size(), 10000u);
  EXPECT_EQ(dir.read("PROG.XRF"), expected);
}

TEST(Fixture, AnotherSeedChangesOnlyTheTimeLine) {
  TempDir dir;
  dir.write("PROG.BAS", fixture("PROG.BAS"));
  TolixRun t(dir, "1986-03-14 10:21:47");
  t.files("PROG.BAS");
  EXPECT_EQ(t.run(), 0);
  std::string expected = fixture("PROG.XRF");
  const size_t at = expected.find("Time     10:20:30");
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, 17, "Time     10:21:47");
  EXPECT_EQ(dir.read("PROG.XRF"), expected);
}

}  // namespace
}  // namespace xref
