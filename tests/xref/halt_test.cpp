// TOLIX's halt as its phases open it: on a waiting key or at once, a stop ending the run with
// every file closed.
#include <gtest/gtest.h>

#include "tests/xref/tolix_run.h"

namespace {

using frame::HaltOutcome;
using xref::HaltOpen;

TEST(TolixHalt, NoKeyWaitingContinuesWithoutAMenu) {
  console::TestConsole t;
  EXPECT_EQ(xref::tolixHalt(*t.con, HaltOpen::OnKey), HaltOutcome::Continue);
  EXPECT_EQ(t.keys->polls(), 1);
  EXPECT_EQ(t.con->rowText(7), std::string(80, ' '));
}

TEST(TolixHalt, AnswersOnAKeyAndAtOnce) {
  struct Case {
    HaltOpen open;
    const char* answer;
    HaltOutcome outcome;
  };
  const Case cases[] = {
      {HaltOpen::OnKey, "C", HaltOutcome::Continue},
      {HaltOpen::OnKey, "G", HaltOutcome::GoNext},
      {HaltOpen::Now, "C", HaltOutcome::Continue},
      {HaltOpen::Now, "G", HaltOutcome::GoNext},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    xref::testing::TempDir dir;
    console::TestConsole t(dir.path);
    t.con->open(2, "REPORT.XRF", console::FileMode::Output);
    if (c.open == HaltOpen::OnKey) t.keys->press("x");
    t.keys->answer(c.answer);
    EXPECT_EQ(xref::tolixHalt(*t.con, c.open), c.outcome);
    EXPECT_EQ(t.con->rowText(7).substr(33, 26), " ||        HALT        || ");
    EXPECT_TRUE(t.con->files().isOpen(2));
    EXPECT_FALSE(t.keys->keysLeft());
  }
}

TEST(TolixHalt, AnyOtherAnswerStopsWithAllFilesClosed) {
  for (const char* answer : {"P", "PO", "R", "c", "g", ""}) {
    for (HaltOpen open : {HaltOpen::OnKey, HaltOpen::Now}) {
      SCOPED_TRACE(answer);
      xref::testing::TempDir dir;
      console::TestConsole t(dir.path);
      t.con->open(2, "REPORT.XRF", console::FileMode::Output);
      if (open == HaltOpen::OnKey) t.keys->press("x");
      t.keys->answer(answer);
      try {
        xref::tolixHalt(*t.con, open);
        ADD_FAILURE() << "returned";
      } catch (const console::ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
      }
      EXPECT_FALSE(t.con->files().isOpen(2));
    }
  }
}

}  // namespace
