// The scanner's screen in detail (the clock, the colours of the echo and of the prepared slot,
// a long echo, the out-of-space panel) and the printer width set at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/xref/tolix_run.h"

namespace xref {
namespace {

using testing::cells;
using testing::headerLines;
using testing::TempDir;
using testing::TolixRun;

// Foreground and background of one screen cell.
std::pair<int, int> colours(const console::TestConsole& tc, int r, int c) {
  const console::Cell& cell = tc.con->screen().at(r, c);
  return {cell.fg, cell.bg};
}

const std::pair<int, int> kBlackOnWhite{0, 7};
const std::pair<int, int> kWhiteOnBlack{7, 0};
const std::pair<int, int> kMenuColours{15, 0};
const std::pair<int, int> kBlinkingWhite{23, 0};

// A run on program stopped at the halt menu opened by the poll atPoll (the poll before line
// atPoll), so that the screen keeps what the scan drew.
struct StoppedScan {
  TempDir dir;
  TolixRun t{dir};
  StoppedScan(const std::string& program, long atPoll) {
    dir.write("PROG.BAS", program);
    t.files("PROG.BAS");
    t.tc.keys->pressAtPoll(atPoll, "x");
    t.tc.keys->answer("S");
    t.run();
  }
};

TEST(ScanScreen, TheClockStandsAtColumn60InBlackOnWhite) {
  StoppedScan s("10 A\r\n20 B\r\n", 2);
  EXPECT_EQ(cells(s.t.tc, 1, 60, 10), " 10:20:30 ");
  EXPECT_EQ(colours(s.t.tc, 1, 60), kBlackOnWhite);
  EXPECT_EQ(colours(s.t.tc, 1, 69), kBlackOnWhite);
  // The file dialogue stays on rows 1-3 to the left of it.
  EXPECT_EQ(cells(s.t.tc, 1, 1, 27), "INPUT FILE NAME   :PROG.BAS");
}

// A whole run on program; the sort then draws on row 1 only.
struct WholeRun {
  TempDir dir;
  TolixRun t{dir};
  explicit WholeRun(const std::string& program) {
    dir.write("PROG.BAS", program);
    t.files("PROG.BAS");
    t.run();
  }
};

TEST(ScanScreen, ThePreparedSlotIsWhiteOnBlack) {
  // Line 1 echoed in slot 1 (rows 10-14); slot 2 prepared from row 14: blanks on rows 14-16,
  // underscores on rows 17-18, all white on black.
  WholeRun s("10 A\r\n");
  EXPECT_EQ(cells(s.t.tc, 10, 1, 12), "   10 A     ");
  EXPECT_EQ(colours(s.t.tc, 10, 1), kBlackOnWhite);
  EXPECT_EQ(colours(s.t.tc, 10, 7), kBlackOnWhite);
  for (int row = 14; row <= 16; ++row) {
    EXPECT_EQ(s.t.row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(colours(s.t.tc, row, 1), kWhiteOnBlack) << row;
    EXPECT_EQ(colours(s.t.tc, row, 80), kWhiteOnBlack) << row;
  }
  EXPECT_EQ(colours(s.t.tc, 17, 1), kWhiteOnBlack);
  EXPECT_EQ(colours(s.t.tc, 18, 80), kWhiteOnBlack);
  EXPECT_EQ(cells(s.t.tc, 19, 50, 21), " HIT ANY KEY TO HALT ");
  EXPECT_EQ(colours(s.t.tc, 19, 50), kBlinkingWhite);
}

TEST(ScanScreen, AfterCTheClockAndEchoUseTheMenuColoursUntilTheSlotIsPrepared) {
  // The menu opens before line 2; line 2 goes to slot 2 (row 15) in the menu's colours, then
  // slot 0 is prepared from row 4 and line 3 is echoed on row 5 in black on white again.
  TempDir dir;
  dir.write("PROG.BAS", "10 A\r\n20 B\r\n30 C\r\n");
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.tc.keys->pressAtPoll(2, "x");
  t.tc.keys->answer("C");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(cells(t.tc, 15, 1, 12), "   20 B     ");
  EXPECT_EQ(colours(t.tc, 15, 1), kMenuColours);
  EXPECT_EQ(cells(t.tc, 5, 1, 12), "   30 C     ");
  EXPECT_EQ(colours(t.tc, 5, 1), kBlackOnWhite);
}

TEST(ScanScreen, ALongEchoRunsOnOverTheNextRow) {
  // Eight words proper: 6 + 8 x 10 = 86 columns, the last six on row 11.
  WholeRun s("10 A B C D E F G H\r\n");
  EXPECT_EQ(s.t.row(10),
            "   10 A         B         C         D         E         F         "
            "G         H   ");
  EXPECT_EQ(cells(s.t.tc, 11, 1, 6), "      ");
  EXPECT_EQ(colours(s.t.tc, 11, 6), kBlackOnWhite);
  EXPECT_EQ(colours(s.t.tc, 11, 7).second, 0);
}

// The echo's line number in its five places: whole numbers of one to five digits right-aligned,
// a longer one after a percent sign, a fraction rounded. Lines 1 and 2 go to slots 1 and 2.
TEST(ScanScreen, TheEchoedLineNumberFillsItsFivePlaces) {
  WholeRun a("1 A\r\n99999 B\r\n");
  EXPECT_EQ(cells(a.t.tc, 10, 1, 8), "    1 A ");
  EXPECT_EQ(cells(a.t.tc, 15, 1, 8), "99999 B ");
  WholeRun b("100000 C\r\n2.5 D\r\n");
  EXPECT_EQ(cells(b.t.tc, 10, 1, 10), "%100000 C ");
  EXPECT_EQ(cells(b.t.tc, 15, 1, 8), "    3 D ");
}

// Lines of eight distinct five-letter words each, numbered 1, 2, ...: 8 x lines words.
std::string distinctWords(int lines) {
  std::string s;
  int word = 0;
  for (int n = 1; n <= lines; ++n) {
    s += std::to_string(n);
    for (int i = 0; i < 8; ++i, ++word) {
      s += " V" + std::string(1, static_cast<char>('A' + word / 1000 % 26)) +
           std::to_string(1000 + word % 1000).substr(1);
    }
    s += "\r\n";
  }
  return s;
}

TEST(ScanScreen, TheOutOfSpacePanelIsBlackOnWhiteWithItsBlinkingTitle) {
  TempDir dir;
  dir.write("PROG.BAS", distinctWords(251));
  TolixRun t(dir);
  t.files("PROG.BAS");
  t.tc.keys->answer("G");
  EXPECT_EQ(t.run(), 0);
  for (int row = 22; row <= 24; ++row) {
    EXPECT_EQ(colours(t.tc, row, 38), kBlackOnWhite) << row;
    EXPECT_EQ(colours(t.tc, row, 55), kBlackOnWhite) << row;
    EXPECT_NE(colours(t.tc, row, 56), kBlackOnWhite) << row;
  }
  EXPECT_EQ(cells(t.tc, 22, 38, 18), "   OUT OF SPACE   ");
  EXPECT_EQ(colours(t.tc, 22, 40), kBlinkingWhite);
  EXPECT_EQ(colours(t.tc, 22, 53), kBlinkingWhite);
  EXPECT_EQ(colours(t.tc, 22, 39), kBlackOnWhite);
  EXPECT_EQ(colours(t.tc, 22, 54), kBlackOnWhite);
  EXPECT_EQ(cells(t.tc, 23, 38, 18), std::string(18, ' '));
}

TEST(PrinterWidth, TheReportOnLpt1IsBrokenAt135Characters) {
  // "XREF for " and a name of 130 characters make a header line of 139: 135, then 4.
  TempDir dir;
  const std::string folder(121, 'D');
  std::filesystem::create_directory(dir / folder);
  const std::string name = folder + "/PROG.BAS";
  ASSERT_EQ(name.size(), 130u);
  dir.write(name, "10 END\r\n");
  TolixRun t(dir);
  t.files(name, "LPT1:");
  EXPECT_EQ(t.run(), 0);
  const std::string line = "XREF for " + name;
  const std::string header = headerLines(name);
  std::string expected = line.substr(0, 135) + "\r\n" + line.substr(135) +
                         header.substr(line.size()) + testing::recordLine(1, "END     ", "    10");
  std::string printed = t.tc.printer;
  if (!printed.empty() && printed.back() == '\x1a') printed.pop_back();
  EXPECT_EQ(printed, expected);
}

}  // namespace
}  // namespace xref
