// The halt menus: the panel drawn cell by cell, every answer at every step number, the
// keyboard poll that opens the menu, and TOLIX's menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/test_backend.h"
#include "tests/support/scratch.h"
#include "frame/frame.h"

namespace {

using frame::StepEntry;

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
void expectMenuDrawn(const dos::Console& con, const std::vector<std::string>& picture) {
  for (int r = 5; r <= 17; ++r) {
    ASSERT_EQ(picture[r - 5].size(), 58u);
    EXPECT_EQ(con.rowText(r).substr(17, 58), picture[r - 5]) << "row " << r;
    for (int c = 18; c <= 75; ++c) {
      const dos::Cell& cell = con.screen().at(r, c);
      bool star = picture[r - 5][c - 18] == '*';
      EXPECT_EQ(cell.fg, star ? 1 : 15) << "row " << r << " col " << c;
      EXPECT_EQ(cell.bg, star ? 6 : 0) << "row " << r << " col " << c;
    }
    EXPECT_EQ(con.screen().at(r, 17), dos::Cell{}) << "row " << r;
    EXPECT_EQ(con.screen().at(r, 76), dos::Cell{}) << "row " << r;
  }
  EXPECT_EQ(con.rowText(4), blanks(80));
  EXPECT_EQ(con.rowText(18), blanks(80));
}

// The menu leaves the cursor at row 18, column 1 with colours (15, 0).
void expectLeftAtRow18(const dos::Console& con) {
  EXPECT_EQ(con.screen().row, 18);
  EXPECT_EQ(con.screen().col, 1);
  EXPECT_EQ(con.screen().fg, 15);
  EXPECT_EQ(con.screen().bg, 0);
}

TEST(HaltMenu, DrawsTheAnalyserPanelCellByCell) {
  dos::TestConsole t;
  t.keys->answer("C");
  int printerFlag = 0;
  frame::haltMenu(*t.con, 3, printerFlag);
  expectMenuDrawn(*t.con, analyserPicture());
  // The prompt starts at column 20, so the answer's first character lands in column 30.
  EXPECT_EQ(t.con->screen().at(16, 30).ch, 'C');
  expectLeftAtRow18(*t.con);
}

TEST(HaltMenu, DrawsTheTolixPanelWithRow11LeftInAsterisks) {
  dos::TestConsole t;
  t.keys->answer("C");
  EXPECT_EQ(frame::tolixHaltMenu(*t.con), frame::TolixOutcome::Continue);
  expectMenuDrawn(*t.con, tolixPicture());
  expectLeftAtRow18(*t.con);
}

TEST(StepTable, GAndREntriesOfEachStepNumber) {
  struct Row {
    int step;
    StepEntry next;
    StepEntry last;
  };
  const Row rows[] = {
      {1, StepEntry::AllRecordsListing, StepEntry::ReadListing},
      {2, StepEntry::SortEntry, StepEntry::DiskSummary},
      {3, StepEntry::SortedListing, StepEntry::AllRecordsListing},
      {4, StepEntry::EndOfRun, StepEntry::SortEntry},
      {5, StepEntry::DiskSummary, StepEntry::Restart},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(frame::nextStepEntry(row.step), row.next) << "step " << row.step;
    EXPECT_EQ(frame::lastStepEntry(row.step), row.last) << "step " << row.step;
  }
}

TEST(StepTable, StepNumbersOutside1To5AreRefused) {
  EXPECT_THROW(frame::nextStepEntry(0), std::out_of_range);
  EXPECT_THROW(frame::lastStepEntry(6), std::out_of_range);
}

// What one answer at the analyser's menu led to.
struct Result {
  enum Kind { Continue, GoTo, Stop } kind;
  StepEntry entry = StepEntry::Restart;  // for GoTo
  int status = -1;                       // for Stop
};

Result answerMenu(const std::string& answer, int step, int& printerFlag) {
  dos::TestConsole t;
  t.keys->answer(answer);
  try {
    frame::haltMenu(*t.con, step, printerFlag);
    return {Result::Continue};
  } catch (const frame::GoToStep& go) {
    return {Result::GoTo, go.entry};
  } catch (const dos::ProgramEnd& end) {
    return {Result::Stop, StepEntry::Restart, end.status};
  }
}

TEST(HaltMenu, EveryAnswerAtEveryStepNumber) {
  // G and R targets by step number, worked out from the step table.
  const StepEntry next[] = {StepEntry::AllRecordsListing, StepEntry::SortEntry,
                            StepEntry::SortedListing, StepEntry::EndOfRun, StepEntry::DiskSummary};
  const StepEntry last[] = {StepEntry::ReadListing, StepEntry::DiskSummary,
                            StepEntry::AllRecordsListing, StepEntry::SortEntry, StepEntry::Restart};
  struct Case {
    std::string answer;
    int flagBefore;
    Result::Kind kind;
    int flagAfter;
  };
  const Case cases[] = {
      {"PO", 1, Result::Continue, 0}, {"P", 0, Result::Continue, 1}, {"P", 1, Result::Continue, 1},
      {"PO", 0, Result::Continue, 0}, {"C", 0, Result::Continue, 0}, {"C", 1, Result::Continue, 1},
      {"G", 1, Result::GoTo, 1},      {"R", 0, Result::GoTo, 0},     {"c", 1, Result::Stop, 1},
      {"", 0, Result::Stop, 0},       {"X", 1, Result::Stop, 1},     {"p", 0, Result::Stop, 0},
      {"po", 1, Result::Stop, 1},     {"g", 1, Result::Stop, 1},     {"r", 1, Result::Stop, 1},
      {"CC", 1, Result::Stop, 1},     {"POP", 1, Result::Stop, 1},   {"G R", 1, Result::Stop, 1},
  };
  for (int step = 1; step <= 5; ++step) {
    for (const Case& c : cases) {
      int flag = c.flagBefore;
      Result result = answerMenu(c.answer, step, flag);
      SCOPED_TRACE("step " + std::to_string(step) + " answer \"" + c.answer + "\"");
      EXPECT_EQ(result.kind, c.kind);
      EXPECT_EQ(flag, c.flagAfter);
      if (c.kind == Result::GoTo) {
        EXPECT_EQ(result.entry, c.answer == "G" ? next[step - 1] : last[step - 1]);
      }
      if (c.kind == Result::Stop) {
        EXPECT_EQ(result.status, 0);
      }
    }
  }
}


TEST(HaltMenu, StopClosesAllFiles) {
  test_support::TempDir dir;
  dos::TestConsole t(dir.path);
  t.con->open(1, "OUT.TXT", dos::FileMode::Output);
  t.con->open(3, "MORE.TXT", dos::FileMode::Output);
  t.keys->answer("S");
  int printerFlag = 0;
  EXPECT_THROW(frame::haltMenu(*t.con, 2, printerFlag), dos::ProgramEnd);
  EXPECT_FALSE(t.con->files().isOpen(1));
  EXPECT_FALSE(t.con->files().isOpen(3));
}

TEST(HaltMenu, ContinueAndGoToLeaveTheFilesOpen) {
  for (const char* answer : {"C", "P", "G", "R"}) {
    test_support::TempDir dir;
    dos::TestConsole t(dir.path);
    t.con->open(1, "OUT.TXT", dos::FileMode::Output);
    t.keys->answer(answer);
    int printerFlag = 0;
    try {
      frame::haltMenu(*t.con, 5, printerFlag);
    } catch (const frame::GoToStep&) {
    }
    EXPECT_TRUE(t.con->files().isOpen(1)) << answer;
  }
}

TEST(PollHalt, NoKeyWaitingChangesNothing) {
  dos::TestConsole t;
  int printerFlag = 1;
  frame::pollHalt(*t.con, 4, printerFlag);
  EXPECT_EQ(t.keys->polls(), 1);
  EXPECT_EQ(printerFlag, 1);
  EXPECT_EQ(t.con->rowText(5), blanks(80));
  EXPECT_EQ(t.con->screen().row, 1);
}

TEST(PollHalt, AnyKeyOpensTheMenuAndIsConsumed) {
  // The key itself plays no part: were it left over, the answer would read "xPO" and stop.
  for (std::string key : {std::string("x"), std::string("\0;", 2), std::string("\r")}) {
    dos::TestConsole t;
    t.keys->press(key);
    t.keys->answer("PO");
    int printerFlag = 1;
    frame::pollHalt(*t.con, 4, printerFlag);
    EXPECT_EQ(printerFlag, 0);
    EXPECT_EQ(t.con->rowText(7).substr(33, 26), " ||        HALT        || ");
    EXPECT_FALSE(t.keys->keysLeft());
  }
}

TEST(PollHalt, GoToStepCarriesTheEntryOfTheStepNumber) {
  dos::TestConsole t;
  t.keys->press("k");
  t.keys->answer("R");
  int printerFlag = 0;
  try {
    frame::pollHalt(*t.con, 5, printerFlag);
    ADD_FAILURE() << "R returned";
  } catch (const frame::GoToStep& go) {
    EXPECT_EQ(go.entry, StepEntry::Restart);
  }
}

TEST(TolixHaltMenu, Answers) {
  struct Case {
    std::string answer;
    std::optional<frame::TolixOutcome> outcome;  // nullopt: the program stops
  };
  const Case cases[] = {
      {"C", frame::TolixOutcome::Continue},
      {"G", frame::TolixOutcome::GoToSort},
      {"P", std::nullopt},
      {"PO", std::nullopt},
      {"R", std::nullopt},
      {"c", std::nullopt},
      {"g", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    test_support::TempDir dir;
    dos::TestConsole t(dir.path);
    t.con->open(2, "REPORT.XRF", dos::FileMode::Output);
    t.keys->answer(c.answer);
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    if (c.outcome) {
      EXPECT_EQ(frame::tolixHaltMenu(*t.con), *c.outcome);
      EXPECT_TRUE(t.con->files().isOpen(2));
    } else {
      try {
        frame::tolixHaltMenu(*t.con);
        ADD_FAILURE() << "returned";
      } catch (const dos::ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
      }
      EXPECT_FALSE(t.con->files().isOpen(2));
    }
  }
}

}  // namespace
