// The halt menus: the panel drawn cell by cell, every answer of the analysers' menu and of
// TOLIX's, the keyboard poll that opens a menu, and the stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/test_backend.h"
#include "frame/frame.h"
#include "tests/support/support.h"

namespace {

using frame::HaltOutcome;

std::string stars(int n) {
  return std::string(n, '*');
}
std::string blanks(int n) {
  return std::string(n, ' ');
}

// Columns 18-75 of rows 5-17 of the analyser's menu after the answer "C", as drawn by hand.
std::vector<std::string> analyserPicture() {
  const std::string titleRule = " " + std::string(24, '=') + " ";
  return {
      stars(58),
      stars(16) + titleRule + stars(16),
      stars(16) + " ||        HALT        || " + stars(16),
      stars(16) + titleRule + stars(16),
      stars(58),
      "**" + std::string(" ENTER:") + blanks(47) + "**",
      "** G = next step      R = last step       C = continue  **",
      "** P = printer on     PO = printer off                  **",
      "**" + blanks(54) + "**",
      "** Hit any other key = stop                             **",
      "**" + blanks(54) + "**",
      "**" + std::string(" Input  ? C") + blanks(43) + "**",
      stars(58),
  };
}

// TOLIX's menu after the answer "C": row 11 keeps its asterisks.
std::vector<std::string> tolixPicture() {
  std::vector<std::string> rows = analyserPicture();
  rows[6] = stars(58);
  rows[7] = "** C = Continue                                         **";
  rows[8] = "** G = Go to SORT data section                          **";
  return rows;
}

// Checks rows 5-17, columns 18-75 against the picture: asterisks blue on brown, everything
// else bright white on black; the cells around the block untouched.
void expectMenuDrawn(const console::Console& con, const std::vector<std::string>& picture) {
  for (int r = 5; r <= 17; ++r) {
    ASSERT_EQ(picture[r - 5].size(), 58u);
    EXPECT_EQ(con.rowText(r).substr(17, 58), picture[r - 5]) << "row " << r;
    for (int c = 18; c <= 75; ++c) {
      const console::Cell& cell = con.screen().at(r, c);
      bool star = picture[r - 5][c - 18] == '*';
      EXPECT_EQ(cell.fg, star ? 1 : 15) << "row " << r << " col " << c;
      EXPECT_EQ(cell.bg, star ? 6 : 0) << "row " << r << " col " << c;
    }
    EXPECT_EQ(con.screen().at(r, 17), console::Cell{}) << "row " << r;
    EXPECT_EQ(con.screen().at(r, 76), console::Cell{}) << "row " << r;
  }
  EXPECT_EQ(con.rowText(4), blanks(80));
  EXPECT_EQ(con.rowText(18), blanks(80));
}

// The menu leaves the cursor at row 18, column 1 with colours (15, 0).
void expectLeftAtRow18(const console::Console& con) {
  EXPECT_EQ(con.screen().row, 18);
  EXPECT_EQ(con.screen().col, 1);
  EXPECT_EQ(con.screen().fg, 15);
  EXPECT_EQ(con.screen().bg, 0);
}

TEST(HaltMenu, DrawsTheAnalyserPanelCellByCell) {
  console::TestConsole t;
  t.keys->answer("C");
  EXPECT_EQ(frame::haltMenu(*t.con), HaltOutcome::Continue);
  expectMenuDrawn(*t.con, analyserPicture());
  // The prompt starts at column 20, so the answer's first character lands in column 30.
  EXPECT_EQ(t.con->screen().at(16, 30).ch, 'C');
  expectLeftAtRow18(*t.con);
}

TEST(HaltMenu, DrawsTheTolixPanelWithRow11LeftInAsterisks) {
  console::TestConsole t;
  t.keys->answer("C");
  EXPECT_EQ(frame::tolixHaltMenu(*t.con), HaltOutcome::Continue);
  expectMenuDrawn(*t.con, tolixPicture());
  expectLeftAtRow18(*t.con);
}

struct AnswerCase {
  std::string answer;
  HaltOutcome analyser;  // the analysers' menu
  HaltOutcome tolix;     // TOLIX's menu
};

// Only the exact answers count: lower case, doubled or joined answers stop.
const AnswerCase kAnswers[] = {
    {"PO", HaltOutcome::PrinterOff, HaltOutcome::Stop},
    {"P", HaltOutcome::PrinterOn, HaltOutcome::Stop},
    {"C", HaltOutcome::Continue, HaltOutcome::Continue},
    {"G", HaltOutcome::GoNext, HaltOutcome::GoNext},
    {"R", HaltOutcome::GoBack, HaltOutcome::Stop},
    {"c", HaltOutcome::Stop, HaltOutcome::Stop},
    {"", HaltOutcome::Stop, HaltOutcome::Stop},
    {"X", HaltOutcome::Stop, HaltOutcome::Stop},
    {"p", HaltOutcome::Stop, HaltOutcome::Stop},
    {"po", HaltOutcome::Stop, HaltOutcome::Stop},
    {"g", HaltOutcome::Stop, HaltOutcome::Stop},
    {"r", HaltOutcome::Stop, HaltOutcome::Stop},
    {"CC", HaltOutcome::Stop, HaltOutcome::Stop},
    {"POP", HaltOutcome::Stop, HaltOutcome::Stop},
    {"G R", HaltOutcome::Stop, HaltOutcome::Stop},
};

TEST(HaltMenu, EveryAnswerOfBothMenus) {
  for (const AnswerCase& c : kAnswers) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    console::TestConsole analyser;
    analyser.keys->answer(c.answer);
    EXPECT_EQ(frame::haltMenu(*analyser.con), c.analyser);
    console::TestConsole tolix;
    tolix.keys->answer(c.answer);
    EXPECT_EQ(frame::tolixHaltMenu(*tolix.con), c.tolix);
  }
}

TEST(HaltMenu, TheMenusLeaveTheFilesOpenWhateverTheAnswer) {
  for (const AnswerCase& c : kAnswers) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    test_support::TempDir dir;
    console::TestConsole t(dir.path);
    t.con->open(1, "OUT.TXT", console::FileMode::Output);
    t.keys->answer(c.answer);
    t.keys->answer(c.answer);
    frame::haltMenu(*t.con);
    frame::tolixHaltMenu(*t.con);
    EXPECT_TRUE(t.con->files().isOpen(1));
  }
}

TEST(StopProgram, ClosesAllFilesAndEndsWithStatusZero) {
  test_support::TempDir dir;
  console::TestConsole t(dir.path);
  t.con->open(1, "OUT.TXT", console::FileMode::Output);
  t.con->open(3, "MORE.TXT", console::FileMode::Output);
  try {
    frame::stopProgram(*t.con);
  } catch (const console::ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_FALSE(t.con->files().isOpen(1));
  EXPECT_FALSE(t.con->files().isOpen(3));
}

TEST(PollHalt, NoKeyWaitingChangesNothing) {
  console::TestConsole t;
  EXPECT_EQ(frame::pollHalt(*t.con, frame::haltMenu), HaltOutcome::Continue);
  EXPECT_EQ(t.keys->polls(), 1);
  EXPECT_EQ(t.con->rowText(5), blanks(80));
  EXPECT_EQ(t.con->screen().row, 1);
}

TEST(PollHalt, AnyKeyOpensTheMenuAndIsConsumed) {
  // The key itself plays no part: were it left over, the answer would read "xPO" and stop.
  for (std::string key :
       {std::string("x"), console::extendedKey(console::scan::kF1), std::string("\r")}) {
    console::TestConsole t;
    t.keys->press(key);
    t.keys->answer("PO");
    EXPECT_EQ(frame::pollHalt(*t.con, frame::haltMenu), HaltOutcome::PrinterOff);
    EXPECT_EQ(t.con->rowText(7).substr(33, 26), " ||        HALT        || ");
    EXPECT_FALSE(t.keys->keysLeft());
  }
}

TEST(PollHalt, OpensTheMenuItIsGiven) {
  console::TestConsole t;
  t.keys->press("k");
  t.keys->answer("R");
  EXPECT_EQ(frame::pollHalt(*t.con, frame::tolixHaltMenu), HaltOutcome::Stop);
  EXPECT_EQ(t.con->rowText(11).substr(17, 58), stars(58));
}

}  // namespace
