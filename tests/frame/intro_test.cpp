// The introduction screen: colour scheme from the clock seconds, frame and notice, paging with
// its waits counted in polls (each page's key watch polls once per tick of the pause count),
// slow-down on keys, TOLIX's Shift+F1 and the closing prompt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "console/keys.h"
#include "console/test_backend.h"
#include "frame/frame.h"
#include "tests/support/support.h"

namespace {

using frame::Program;

const std::string kShiftF1 = console::extendedKey(console::scan::kShiftF1);
const std::string kF1 = console::extendedKey(console::scan::kF1);

// The watch length (ticks, one poll each) after 0, 1, 2, 3 and 4 slow-downs.
const long kTicks[] = {150, 228, 346, 526, 800};

// len characters of a row from column col.
std::string textAt(const console::Console& con, int row, int col, int len) {
  return con.rowText(row).substr(col - 1, len);
}

// The help line that shows at row 4 + i, column 8 while page `page` is shown.
std::string lineOfPage(Program program, int page, int i) {
  return frame::helpText(program)[(page - 1) * 5 + i];
}

void expectPageShown(const console::Console& con, Program program, int page) {
  EXPECT_EQ(textAt(con, 1, 46, 23), "Page: " + std::to_string(page) + "  Time: 10:20:30");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(textAt(con, 4 + i, 8, 58), lineOfPage(program, page, i)) << "row " << 4 + i;
  }
}

void expectClosingPrompt(const console::Console& con) {
  EXPECT_EQ(textAt(con, 16, 5, 24), " Hit Return  to start ? ");
}

void expectNoClosingPrompt(const console::Console& con) {
  EXPECT_EQ(con.rowText(16), std::string(80, ' '));
}

bool slowShown(const console::Console& con) {
  return textAt(con, 14, 62, 6) == " slow ";
}

TEST(Introduction, SixQuietPagesEndAtTheClosingPrompt) {
  console::TestConsole t;
  t.keys->answer("");
  frame::showIntroduction(*t.con, Program::Katuvc);
  EXPECT_EQ(t.keys->polls(), 6 * 150);
  expectPageShown(*t.con, Program::Katuvc, 6);
  expectClosingPrompt(*t.con);
  EXPECT_FALSE(slowShown(*t.con));
  EXPECT_FALSE(t.keys->keysLeft());
  EXPECT_EQ(t.con->screen().fg, 15);
  EXPECT_EQ(t.con->screen().bg, 0);
}

TEST(Introduction, AnyLineAtTheClosingPromptIsAccepted) {
  console::TestConsole t;
  t.keys->answer("STOP, now");
  EXPECT_NO_THROW(frame::showIntroduction(*t.con, Program::Katuvb));
  expectPageShown(*t.con, Program::Katuvb, 6);
  expectClosingPrompt(*t.con);
}

TEST(Introduction, FrameAndBlinkingNotice) {
  console::TestConsole t;
  t.keys->press(kShiftF1);
  frame::showIntroduction(*t.con, Program::Tolix);
  const console::Console& con = *t.con;
  EXPECT_EQ(textAt(con, 3, 5, 64), "/" + std::string(62, '=') + "\\");
  for (int r = 4; r <= 8; ++r) {
    EXPECT_EQ(textAt(con, r, 5, 3), "|  ") << r;
    EXPECT_EQ(textAt(con, r, 66, 3), "  |") << r;
  }
  EXPECT_EQ(textAt(con, 9, 5, 64), "\\" + std::string(62, '=') + "/");
  for (int r = 3; r <= 9; ++r) {
    for (int c = 5; c <= 68; ++c) {
      EXPECT_EQ(con.screen().at(r, c).fg, 15) << r << "," << c;
      EXPECT_EQ(con.screen().at(r, c).bg, 0) << r << "," << c;
    }
  }
  EXPECT_EQ(textAt(con, 18, 50, 29), std::string(29, ' '));
  EXPECT_EQ(textAt(con, 19, 50, 29), " Hit any key to SLOW message ");
  EXPECT_EQ(textAt(con, 20, 50, 29), std::string(29, ' '));
  for (int r = 18; r <= 20; ++r) {
    for (int c = 50; c <= 78; ++c) {
      EXPECT_EQ(con.screen().at(r, c).fg, 23) << r << "," << c;
      EXPECT_EQ(con.screen().at(r, c).bg, 0) << r << "," << c;
    }
  }
}

TEST(Introduction, FirstPageHeaderShowsPageOneAndTheTime) {
  console::TestConsole t;
  t.keys->press(kShiftF1);
  frame::showIntroduction(*t.con, Program::Tolix);
  EXPECT_EQ(t.keys->polls(), 1);
  EXPECT_EQ(textAt(*t.con, 1, 46, 23), "Page: 1  Time: 10:20:30");
  expectPageShown(*t.con, Program::Tolix, 1);

  console::TestConsole late(".", "1999-12-31 23:59:07");
  late.keys->press(kShiftF1);
  frame::showIntroduction(*late.con, Program::Tolix);
  EXPECT_EQ(textAt(*late.con, 1, 46, 23), "Page: 1  Time: 23:59:07");
}

// The scheme the rule gives for a seed: shade = whole part of r * 7.99, screen background =
// r' * shade + 1 rounded with halves up.
struct Drawn {
  int shade;
  int screenBackground;
  float nextRandom;
};
Drawn drawnFor(int seconds) {
  console::TestConsole ref;
  ref.con->randomize(seconds);
  int shade = static_cast<int>(ref.con->rnd() * 7.99f);
  int background = static_cast<int>(std::floor(ref.con->rnd() * shade + 1.0f + 0.5f));
  return {shade, background, ref.con->rnd()};
}

TEST(Introduction, ColourSchemeIsDrawnFromTheClockSeconds) {
  for (int seconds = 0; seconds < 60; ++seconds) {
    char clock[32];
    std::snprintf(clock, sizeof clock, "1986-03-14 10:20:%02d", seconds);
    console::TestConsole t(".", clock);
    t.keys->press(kShiftF1);
    frame::ColourScheme scheme = frame::showIntroduction(*t.con, Program::Tolix);
    Drawn want = drawnFor(seconds);
    SCOPED_TRACE("seconds " + std::to_string(seconds));
    ASSERT_GE(want.shade, 0);
    ASSERT_LE(want.shade, 7);
    EXPECT_EQ(scheme.text, 15);
    EXPECT_EQ(scheme.background, 0);
    EXPECT_EQ(scheme.shade, want.shade);
    EXPECT_EQ(t.con->screen().border, want.shade);
    int shown = want.screenBackground >= 8 ? want.screenBackground - 8 : want.screenBackground;
    for (auto [r, c] : {std::pair{2, 1}, std::pair{25, 80}, std::pair{10, 40}}) {
      EXPECT_EQ(t.con->screen().at(r, c).bg, shown) << r << "," << c;
    }
    EXPECT_EQ(t.con->screen().fg, 15);
    EXPECT_EQ(t.con->screen().bg, 0);
    // The run's later draws continue from the same seed.
    EXPECT_EQ(t.con->rnd(), want.nextRandom);
  }
}

TEST(Introduction, KeyInAnyPagesWatchRestartsAtPageOne) {
  for (int page = 1; page <= 6; ++page) {
    console::TestConsole t;
    long keyPoll = 150 * (page - 1) + 10;
    t.keys->pressAtPoll(keyPoll, "x");
    t.keys->answer("");
    frame::showIntroduction(*t.con, Program::Katuvc);
    SCOPED_TRACE("page " + std::to_string(page));
    // The key, one poll that finds nothing more, then six pages at 228 ticks.
    EXPECT_EQ(t.keys->polls(), keyPoll + 1 + 6 * 228);
    expectClosingPrompt(*t.con);
    EXPECT_FALSE(slowShown(*t.con));
  }
}

TEST(Introduction, EachSlowDownMultipliesTheWaitBy152) {
  for (int slowDowns = 0; slowDowns <= 4; ++slowDowns) {
    console::TestConsole t;
    // Each key comes at the first tick of page 1's watch, right after the poll that found the
    // previous key's queue empty.
    for (int k = 0; k < slowDowns; ++k) t.keys->pressAtPoll(k == 0 ? 1 : 2, "k");
    t.keys->answer("");
    frame::showIntroduction(*t.con, Program::Katuvb);
    EXPECT_EQ(t.keys->polls(), 2 * slowDowns + 6 * kTicks[slowDowns]) << slowDowns;
    expectClosingPrompt(*t.con);
  }
}

// A keyboard whose delay ticks are summed (one millisecond each), so that the pauses
// between pages can be counted as well as the key watches.
struct TickCounter : console::TestBackend {
  long ticks = 0;
  void sleepMs(int ms) override { ticks += ms; }
};

struct CountingConsole {
  CountingConsole() {
    auto backend = std::make_unique<TickCounter>();
    keys = backend.get();
    con = test_support::hostedConsole(std::move(backend), ".", "", printed, 1);
  }
  TickCounter* keys;
  std::string printed;
  std::unique_ptr<console::Console> con;
};

TEST(Introduction, PauseAndWatchOfEveryPageLastThePauseCount) {
  CountingConsole quiet;
  quiet.keys->answer("");
  frame::showIntroduction(*quiet.con, Program::Katuvc);
  EXPECT_EQ(quiet.keys->ticks, 6 * (150 + 150));

  // Two slow-downs, each at the first tick of page 1's watch: 150 + 1, 228 + 1, then six
  // pages of 346 + 346.
  CountingConsole slowed;
  slowed.keys->press("a");
  slowed.keys->pressAtPoll(2, "b");
  slowed.keys->answer("");
  frame::showIntroduction(*slowed.con, Program::Katuvc);
  EXPECT_EQ(slowed.keys->ticks, 150 + 1 + 228 + 1 + 6 * (346 + 346));
}

TEST(Introduction, SeveralTypedAheadKeysCountAsOneSlowDown) {
  console::TestConsole t;
  t.keys->press("a");
  t.keys->press("b");
  t.keys->press(kF1);
  t.keys->press("c");
  t.keys->answer("");
  frame::showIntroduction(*t.con, Program::Katuvc);
  // Four keys read, one empty poll, then six pages at 228 ticks (not 526 or 800).
  EXPECT_EQ(t.keys->polls(), 5 + 6 * 228);
  expectClosingPrompt(*t.con);
}

TEST(Introduction, SlowStaysUntilTheFirstQuietWatch) {
  // The key at poll 1; then Shift+F1 at the last tick of the first watch after it.
  console::TestConsole t;
  t.keys->press("x");
  t.keys->pressAtPoll(1 + 228, kShiftF1);
  frame::showIntroduction(*t.con, Program::Tolix);
  EXPECT_EQ(t.keys->polls(), 2 + 228);
  EXPECT_TRUE(slowShown(*t.con));
  EXPECT_EQ(t.con->screen().at(14, 62).fg, 15);
  EXPECT_EQ(t.con->screen().at(14, 62).bg, 0);
  expectPageShown(*t.con, Program::Tolix, 1);

  // One tick later the watch has passed quietly: the word is blanked, a black patch stays.
  console::TestConsole u;
  u.keys->press("x");
  u.keys->pressAtPoll(1 + 228 + 1, kShiftF1);
  frame::showIntroduction(*u.con, Program::Tolix);
  EXPECT_EQ(u.keys->polls(), 2 + 228 + 1);
  EXPECT_EQ(textAt(*u.con, 14, 62, 6), std::string(6, ' '));
  for (int c = 62; c <= 67; ++c) EXPECT_EQ(u.con->screen().at(14, c).bg, 0) << c;
  expectPageShown(*u.con, Program::Tolix, 2);
}

TEST(Introduction, PageNumberGoesBackToOneAfterASlowDown) {
  console::TestConsole t;
  t.keys->pressAtPoll(3 * 150 + 5, "x");  // page 4's watch
  t.keys->pressAtPoll(2, kShiftF1);       // first tick of the new page 1's watch
  frame::showIntroduction(*t.con, Program::Tolix);
  EXPECT_EQ(t.keys->polls(), 3 * 150 + 5 + 2);
  expectPageShown(*t.con, Program::Tolix, 1);
  EXPECT_TRUE(slowShown(*t.con));
}

TEST(Introduction, ShiftF1EndsTolixAtOnce) {
  console::TestConsole t;
  t.keys->pressAtPoll(2 * 150 + 7, kShiftF1);  // page 3's watch
  t.keys->press("z");                          // typed after it: never read
  frame::ColourScheme scheme = frame::showIntroduction(*t.con, Program::Tolix);
  EXPECT_EQ(t.keys->polls(), 2 * 150 + 7);
  EXPECT_TRUE(t.keys->keysLeft());
  expectPageShown(*t.con, Program::Tolix, 3);
  expectNoClosingPrompt(*t.con);
  EXPECT_FALSE(slowShown(*t.con));
  EXPECT_EQ(scheme.text, 15);
  EXPECT_EQ(t.con->screen().fg, 15);
  EXPECT_EQ(t.con->screen().bg, 0);
}

TEST(Introduction, OtherKeysSlowDownEvenInTolix) {
  struct Case {
    Program program;
    std::string key;
  };
  const Case cases[] = {
      {Program::Katuvc, kShiftF1}, {Program::Katuvb, kShiftF1}, {Program::Tolix, "T"},
      {Program::Tolix, kF1},       {Program::Tolix, "x"},
  };
  for (const Case& c : cases) {
    console::TestConsole t;
    t.keys->press(c.key);
    t.keys->answer("");
    frame::showIntroduction(*t.con, c.program);
    SCOPED_TRACE("program " + std::to_string(static_cast<int>(c.program)));
    EXPECT_EQ(t.keys->polls(), 2 + 6 * 228);
    expectPageShown(*t.con, c.program, 6);
    expectClosingPrompt(*t.con);
  }
}

}  // namespace
