// HUEPICK run in-process on the test console: seeding, the colour pick and its rule, the
// screens with their preview box, the swap / new-pick alternation, the border sequence and
// the answers that accept or go on.
#include "colour/huepick.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/test_backend.h"

namespace colour {
namespace {

using console::TestConsole;

struct Pair {
  int f, b;
};

// The first n colour picks after reseeding with seed, drawn here by the rule itself: F the
// whole part of rnd * 15.9, B of rnd * 14, again while F = B or they differ by more than 7.
std::vector<Pair> expectedPicks(long seed, int n) {
  TestConsole tc;
  tc.con->randomize(seed);
  std::vector<Pair> picks;
  while (static_cast<int>(picks.size()) < n) {
    int f = static_cast<int>(tc.con->rnd() * 15.9f);
    int b = static_cast<int>(tc.con->rnd() * 14.0f);
    if (f != b && std::abs(f - b) <= 7) picks.push_back({f, b});
  }
  return picks;
}

// Text of len characters at row, col of the console's screen.
std::string textAt(const console::Console& con, int row, int col, int len) {
  return con.rowText(row).substr(col - 1, len);
}

// A numeric print item of a whole number 0 or more: " 12 ".
std::string item(int v) {
  return " " + std::to_string(v) + " ";
}

// The question of row 5 about (f, b, border).
std::string question(int f, int b, int border) {
  return "IS COLOR " + item(f) + item(b) + item(border) + " OK (Y/N) ";
}

// The colour row of the preview box: "Color:" and " ## ## ##".
std::string colourLine(int f, int b, int border) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Color: %2d %2d %2d", f, b, border);
  return buf;
}

// Runs HUEPICK until the scripted keys are used up; the screen then stands as the program
// left it, waiting for the next key.
void runUntilKeysEnd(TestConsole& tc) {
  EXPECT_THROW(runHuepick(*tc.con), console::Failure);
}

// Presses key n times.
void pressTimes(TestConsole& tc, const std::string& key, int n) {
  for (int i = 0; i < n; ++i) tc.keys->press(key);
}

// The default clock stands at second 30, divisible by 3: the seed sum is 30.
constexpr long kDefaultSeed = 30;

// ---------------------------------------------------------------------------------------------
// The colour pick
// ---------------------------------------------------------------------------------------------

TEST(HuepickPick, RuleHoldsOverManyPicks) {
  TestConsole tc;
  std::set<int> fs, bs;
  for (long seed = 0; seed < 200; ++seed) {
    tc.con->randomize(seed);
    for (int i = 0; i < 50; ++i) {
      ScreenColours t = pickColours(*tc.con, 9);
      int d = std::abs(t.fg - t.bg);
      ASSERT_GE(d, 1) << t.fg << "/" << t.bg;
      ASSERT_LE(d, 7) << t.fg << "/" << t.bg;
      ASSERT_GE(t.fg, 0);
      ASSERT_LE(t.fg, 15);
      ASSERT_GE(t.bg, 0);
      ASSERT_LE(t.bg, 13);  // never 14 or 15
      ASSERT_EQ(t.border, 9);
      fs.insert(t.fg);
      bs.insert(t.bg);
    }
  }
  EXPECT_EQ(fs.size(), 16u);  // 0 to 15, 15 included though drawn less often
  EXPECT_EQ(bs.size(), 14u);  // 0 to 13
}

TEST(HuepickPick, SameStreamAsTheRule) {
  TestConsole tc;
  tc.con->randomize(77);
  for (const Pair& p : expectedPicks(77, 20)) {
    ScreenColours t = pickColours(*tc.con, 4);
    EXPECT_EQ(t.fg, p.f);
    EXPECT_EQ(t.bg, p.b);
  }
}

// ---------------------------------------------------------------------------------------------
// Seeding
// ---------------------------------------------------------------------------------------------

struct SeedCase {
  const char* clock;
  long seedSum;  // seconds added up until divisible by 3
};

TEST(HuepickSeed, SecondsAddedUntilDivisibleByThree) {
  const SeedCase cases[] = {
      {"1986-03-14 10:20:30", 30}, {"1986-03-14 10:20:31", 93},  {"1986-03-14 10:20:00", 0},
      {"1986-03-14 10:20:01", 3},  {"1986-03-14 10:20:59", 177}, {"1986-03-14 23:59:45", 45},
  };
  for (const SeedCase& c : cases) {
    TestConsole tc(".", c.clock);
    runUntilKeysEnd(tc);
    Pair p = expectedPicks(c.seedSum, 1)[0];
    EXPECT_EQ(textAt(*tc.con, 5, 5, 27), question(p.f, p.b, 1).substr(0, 27)) << c.clock;
  }
}

// ---------------------------------------------------------------------------------------------
// The first screen
// ---------------------------------------------------------------------------------------------

class HuepickScreen : public ::testing::Test {
 protected:
  TestConsole tc;
  Pair first = expectedPicks(kDefaultSeed, 1)[0];
};

TEST_F(HuepickScreen, QuestionAtRowFiveColumnFive) {
  runUntilKeysEnd(tc);
  const console::Console& con = *tc.con;
  std::string q = question(first.f, first.b, 1);
  EXPECT_EQ(textAt(con, 5, 1, 4), "    ");
  EXPECT_EQ(textAt(con, 5, 5, static_cast<int>(q.size())), q);
  // in the starting colours; " (Y/N) " blinking in the asked foreground F
  int yn = 5 + static_cast<int>(q.size()) - 7;
  EXPECT_EQ(con.screen().at(5, 5).fg, 7);
  EXPECT_EQ(con.screen().at(5, 5).bg, 0);
  EXPECT_EQ(con.screen().at(5, yn - 1).fg, 7);
  EXPECT_EQ(con.screen().at(5, yn).fg, first.f + 16);
  EXPECT_EQ(con.screen().at(5, yn + 6).fg, first.f + 16);
  EXPECT_EQ(con.screen().at(5, yn + 6).bg, 0);
}

TEST_F(HuepickScreen, ForTheExampleNumbers) {
  // F = 4, B = 1, border 1 reads "IS COLOR " blank 4 two blanks 1 two blanks 1 blank " OK".
  EXPECT_EQ(question(4, 1, 1).substr(0, 21), "IS COLOR  4  1  1  OK");
  EXPECT_EQ(colourLine(12, 3, 5), "Color: 12  3  5");
}

TEST_F(HuepickScreen, FirstScreenInTheStartingColours) {
  runUntilKeysEnd(tc);
  const console::Screen& s = tc.con->screen();
  EXPECT_EQ(s.border, 0);
  EXPECT_EQ(s.at(20, 1), (console::Cell{' ', 7, 0}));
  EXPECT_EQ(s.at(25, 80), (console::Cell{' ', 7, 0}));
  EXPECT_EQ(s.at(1, 46), (console::Cell{' ', 7, 0}));
  EXPECT_EQ(s.at(2, 45), (console::Cell{' ', 7, 0}));
  EXPECT_EQ(s.at(2, 70), (console::Cell{' ', 7, 0}));
  EXPECT_EQ(s.at(11, 46), (console::Cell{' ', 7, 0}));
}

TEST_F(HuepickScreen, PreviewBlocksInTheNextBorderColour) {
  runUntilKeysEnd(tc);
  const console::Screen& s = tc.con->screen();
  // next triple (B, F, 2): blocks of colour 2 on the current border 1
  const console::Cell block{219, 2, 1};
  for (int row = 2; row <= 10; ++row) {
    for (int col = 46; col <= 69; ++col) {
      bool inner = row >= 3 && row <= 9 && col >= 48 && col <= 67;
      if (!inner) {
        EXPECT_EQ(s.at(row, col), block) << row << "," << col;
      }
    }
  }
}

TEST_F(HuepickScreen, PreviewPanelInTheNextColours) {
  runUntilKeysEnd(tc);
  const console::Console& con = *tc.con;
  const console::Screen& s = con.screen();
  uint8_t fg = first.b, bg = first.f & 7;  // the swapped pair; a background 8-15 shows less 8
  for (int row = 3; row <= 9; ++row) {
    for (int col = 48; col <= 67; ++col) {
      EXPECT_EQ(s.at(row, col).fg, fg) << row << "," << col;
      EXPECT_EQ(s.at(row, col).bg, bg) << row << "," << col;
    }
  }
  EXPECT_EQ(textAt(con, 3, 48, 20), std::string(20, ' '));
  EXPECT_EQ(textAt(con, 4, 48, 20), "  Date :03-14-1986  ");
  EXPECT_EQ(textAt(con, 5, 48, 20), "  Time :  10:20:30  ");
  EXPECT_EQ(textAt(con, 6, 48, 20), "  " + colourLine(first.b, first.f, 2) + "   ");
  EXPECT_EQ(textAt(con, 7, 48, 20), std::string(20, ' '));
  EXPECT_EQ(textAt(con, 8, 48, 20), "     Next Screen    ");
  EXPECT_EQ(textAt(con, 9, 48, 20), std::string(20, ' '));
}

// ---------------------------------------------------------------------------------------------
// Answers
// ---------------------------------------------------------------------------------------------

TEST_F(HuepickScreen, LowerYOnTheFirstScreenKeepsTheFirstPickWithBorderOne) {
  tc.keys->press("y");
  runHuepick(*tc.con);
  const console::Screen& s = tc.con->screen();
  EXPECT_TRUE(tc.con->keepsColours());
  EXPECT_EQ(s.fg, first.f);
  EXPECT_EQ(s.bg, first.b);
  EXPECT_EQ(s.border, 1);
  const console::Cell blank{' ', uint8_t(first.f), uint8_t(first.b & 7)};
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(s.at(row, col), blank) << row << "," << col;
  }
  EXPECT_EQ(s.row, 1);
  EXPECT_EQ(s.col, 1);
  EXPECT_FALSE(tc.keys->keysLeft());
}

TEST_F(HuepickScreen, UpperYOnTheSecondScreenKeepsTheSwappedPairWithBorderTwo) {
  tc.keys->press("N");
  tc.keys->press("Y");
  runHuepick(*tc.con);
  const console::Screen& s = tc.con->screen();
  EXPECT_TRUE(tc.con->keepsColours());
  EXPECT_EQ(s.fg, first.b);
  EXPECT_EQ(s.bg, first.f);
  EXPECT_EQ(s.border, 2);
  EXPECT_EQ(s.at(13, 40), (console::Cell{' ', uint8_t(first.b), uint8_t(first.f & 7)}));
}

TEST_F(HuepickScreen, EveryOtherKeyShowsTheNextScreen) {
  const std::string keys[] = {"n",
                              "N",
                              "\r",
                              console::extendedKey(console::scan::kF1),
                              console::extendedKey(console::scan::kUp),
                              "\x1b",
                              " ",
                              "x",
                              "1",
                              "\xdb"};
  for (const std::string& key : keys) {
    TestConsole run;
    run.keys->press(key);
    runUntilKeysEnd(run);
    EXPECT_EQ(textAt(*run.con, 5, 5, 27), question(first.b, first.f, 2).substr(0, 27))
        << console::keyName(key);
    EXPECT_FALSE(run.con->keepsColours());
  }
}

TEST_F(HuepickScreen, SecondScreenInTheTriplePreviewed) {
  tc.keys->press("n");
  runUntilKeysEnd(tc);
  const console::Screen& s = tc.con->screen();
  EXPECT_EQ(s.border, 2);
  EXPECT_EQ(s.at(20, 1), (console::Cell{' ', uint8_t(first.b), uint8_t(first.f & 7)}));
  EXPECT_EQ(s.at(5, 5).fg, first.b);
  EXPECT_EQ(s.at(5, 32).fg, first.b + 16);  // " (Y/N) " blinks
}

// ---------------------------------------------------------------------------------------------
// The sequence of screens
// ---------------------------------------------------------------------------------------------

TEST_F(HuepickScreen, SwapsAlternateWithNewPicks) {
  std::vector<Pair> picks = expectedPicks(kDefaultSeed, 3);
  // screen k asks about / previews:
  struct Step {
    int f, b, border;     // asked about
    int nf, nb, nborder;  // previewed
  };
  const Step steps[] = {
      {picks[0].f, picks[0].b, 1, picks[0].b, picks[0].f, 2},  // screen 1
      {picks[0].b, picks[0].f, 2, picks[1].f, picks[1].b, 2},  // screen 2
      {picks[1].f, picks[1].b, 2, picks[1].b, picks[1].f, 3},  // screen 3
      {picks[1].b, picks[1].f, 3, picks[2].f, picks[2].b, 3},  // screen 4
      {picks[2].f, picks[2].b, 3, picks[2].b, picks[2].f, 4},  // screen 5
  };
  for (int k = 0; k < 5; ++k) {
    TestConsole run;
    pressTimes(run, "n", k);
    runUntilKeysEnd(run);
    const Step& st = steps[k];
    std::string q = question(st.f, st.b, st.border);
    EXPECT_EQ(textAt(*run.con, 5, 5, static_cast<int>(q.size())), q) << "screen " << k + 1;
    EXPECT_EQ(textAt(*run.con, 6, 50, 15), colourLine(st.nf, st.nb, st.nborder))
        << "screen " << k + 1;
    EXPECT_EQ(run.con->screen().at(2, 46),
              (console::Cell{219, uint8_t(st.nborder), uint8_t(st.border & 7)}))
        << "screen " << k + 1;
  }
}

struct BorderCase {
  int screen;
  int border;  // of the screen shown and asked about
};

TEST_F(HuepickScreen, BorderRunsUpToFifteenThenZero) {
  const BorderCase cases[] = {{2, 2},   {3, 2},  {4, 3},  {27, 14}, {28, 15},
                              {29, 15}, {30, 0}, {31, 0}, {32, 1}};
  for (const BorderCase& c : cases) {
    TestConsole run;
    pressTimes(run, "n", c.screen - 1);
    runUntilKeysEnd(run);
    EXPECT_EQ(run.con->screen().border, c.border) << "screen " << c.screen;
    EXPECT_EQ(textAt(*run.con, 5, 5, 9), "IS COLOR ");
    std::string row = textAt(*run.con, 5, 5, 30);
    std::string tail = item(c.border) + " OK (Y/N) ";
    EXPECT_NE(row.find(tail), std::string::npos) << "screen " << c.screen << ": " << row;
  }
}

TEST_F(HuepickScreen, AcceptedOnScreenThirtyLeavesBorderZero) {
  pressTimes(tc, "n", 29);
  tc.keys->press("y");
  runHuepick(*tc.con);
  EXPECT_EQ(tc.con->screen().border, 0);
  EXPECT_TRUE(tc.con->keepsColours());
}

TEST_F(HuepickScreen, ScreenThirtyPreviewsBorderZeroOnTwentyNine) {
  pressTimes(tc, "n", 28);  // screen 29, odd: previews the swap with border 15 + 1 = 0
  runUntilKeysEnd(tc);
  EXPECT_EQ(tc.con->screen().border, 15);
  EXPECT_EQ(tc.con->screen().at(2, 46).fg, 0);
  EXPECT_EQ(tc.con->screen().at(2, 46).bg, 15 & 7);
  EXPECT_EQ(textAt(*tc.con, 6, 63, 2), " 0");
}

}  // namespace
}  // namespace colour
