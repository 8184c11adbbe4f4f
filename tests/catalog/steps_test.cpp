// The analyser's halt poll: what each answer does to the run (printer flag, jump, stop) at
// every step number, and the step numbers the step table knows.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/catalog/support.h"

namespace {

using catalog::StepEntry;

constexpr int kHaltSteps[] = {catalog::kHaltDuplicateCheck, catalog::kHaltAllRecordsListing,
                              catalog::kHaltSorts, catalog::kHaltSortedListing,
                              catalog::kHaltReadAndCombine};

// What one answer at the halt poll led to.
struct Result {
  enum Kind { Continue, GoTo, Stop } kind;
  StepEntry entry = StepEntry::Restart;  // for GoTo
  int status = -1;                       // for Stop
  bool filesOpen = false;                // file 1 still open afterwards
};

Result answerPoll(const std::string& answer, int step, int& printerFlag) {
  catalog_test::TestRun r;
  r.con().open(1, "OUT.TXT", console::FileMode::Output);
  r.keys().press("x");
  r.keys().answer(answer);
  r.st.settings.printerOn = printerFlag != 0;
  Result result{Result::Continue};
  try {
    r.st.pollHalt(step);
  } catch (const catalog::GoToStep& go) {
    result = {Result::GoTo, go.entry};
  } catch (const console::ProgramEnd& end) {
    result = {Result::Stop, StepEntry::Restart, end.status};
  }
  EXPECT_EQ(r.st.stepNumber, step);
  printerFlag = r.st.settings.printerOn ? 1 : 0;
  result.filesOpen = r.con().files().isOpen(1);
  return result;
}

TEST(AnalyserHalt, EveryAnswerAtEveryStepNumber) {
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
      {"", 0, Result::Stop, 0},       {"X", 1, Result::Stop, 1},     {"po", 1, Result::Stop, 1},
  };
  for (int step : kHaltSteps) {
    for (const Case& c : cases) {
      SCOPED_TRACE("step " + std::to_string(step) + " answer \"" + c.answer + "\"");
      int flag = c.flagBefore;
      const Result result = answerPoll(c.answer, step, flag);
      EXPECT_EQ(result.kind, c.kind);
      EXPECT_EQ(flag, c.flagAfter);
      // G and R lead where the step table says (the entries themselves: WholeRun's jumps).
      if (c.kind == Result::GoTo) {
        EXPECT_EQ(result.entry, c.answer == "G" ? catalog::nextStepEntry(step)
                                                : catalog::previousStepEntry(step));
      }
      if (c.kind == Result::Stop) {
        EXPECT_EQ(result.status, 0);
      }
      // Only a stop closes the files.
      EXPECT_EQ(result.filesOpen, c.kind != Result::Stop);
    }
  }
}

TEST(StepTable, StepNumbersOutside1To5AreRefused) {
  EXPECT_THROW(catalog::nextStepEntry(0), std::out_of_range);
  EXPECT_THROW(catalog::previousStepEntry(6), std::out_of_range);
}

}  // namespace
