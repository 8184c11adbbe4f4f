// The sort key selection: the ruler, which questions are asked, and the four values.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "catalog/run.h"
#include "tests/catalog/support.h"

namespace {

using catalog_test::TestRun;

std::string row80(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

// The ten rows of the column ruler, as its golden file gives them.
const std::vector<std::string> kRuler = [] {
  std::vector<std::string> rows;
  std::istringstream in(
      catalog_test::readBytes(std::string(SOURCE_DIR) + "/tests/catalog/golden/ruler.txt"));
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}();

// Typed answers (all of them are asked) and the four values they give.
struct KeyCase {
  std::vector<std::string> answers;
  float start1, stop1, start2, stop2;
};

TEST(SortKey, AnswersGiveTheFourValues) {
  const KeyCase cases[] = {
      {{""}, 0, 0, 0, 0},                          // full sort, nothing more asked
      {{"10", "12", ""}, 10, 12, 0, 0},            // the extension of the sample record
      {{"33", "38", "15", "20"}, 33, 38, 15, 20},  // time, then size
      {{"15", "", ""}, 15, 39, 0, 0},              // an empty stop counts as 0
      {{"20", "5", ""}, 20, 39, 0, 0},             // a stop below the start
      {{"ABC", "1", "2", "3"}, 0, 1, 2, 3},        // letters: full sort after all questions
      {{"0.4", "x", ""}, 0.4f, 39, 0, 0},          // a start below 1: full sort
      {{"5", "7", "9", "2"}, 5, 7, 9, 39},         // field 2 stop below its start
      {{"1", "40", "45", "50"}, 1, 40, 45, 50},    // no check beyond the stop rule
      {{"12.5", "20.25", "&H10", "1E1"}, 12.5f, 20.25f, 16, 39},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.answers[0]);
    TestRun r;
    for (const std::string& a : c.answers) r.keys().answer(a);
    catalog::selectSortKey(r.st);
    EXPECT_FALSE(r.keys().keysLeft());
    EXPECT_EQ(r.st.fields.start1, c.start1);
    EXPECT_EQ(r.st.fields.stop1, c.stop1);
    EXPECT_EQ(r.st.fields.start2, c.start2);
    EXPECT_EQ(r.st.fields.stop2, c.stop2);
  }
}

TEST(SortKey, ReturnAtTheFirstQuestionAsksNothingMore) {
  TestRun r;
  r.keys().answer("");
  catalog::selectSortKey(r.st);
  for (int row = 1; row <= 10; ++row) EXPECT_EQ(r.con().rowText(row), row80(kRuler[row - 1]));
  EXPECT_EQ(r.con().rowText(11), row80("Field #1 starts in column ? "));
  EXPECT_EQ(r.con().rowText(12), row80(""));
}

TEST(SortKey, ScreenOfTwoFields) {
  TestRun r;
  for (const char* a : {"33", "38", "15", "20"}) r.keys().answer(a);
  catalog::selectSortKey(r.st);
  const std::vector<std::string> questions = {
      "Field #1 starts in column ? 33",
      "Field #1 stops  in column ? 38",
      "Sort on field #2 or Return sort one field ",
      "Field #2 starts in column ? 15",
      "Field #2 stops  in column ? 20",
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.con().rowText(11 + i), row80(questions[i]));
  EXPECT_EQ(r.con().screen().row, 16);
}

TEST(SortKey, PrintsAtTheCursorWithoutClearing) {
  TestRun r;
  r.con().locate(3, 1);
  r.con().scr().print("kept").nl();
  r.keys().answer("");
  catalog::selectSortKey(r.st);
  EXPECT_EQ(r.con().rowText(3), row80("kept"));
  EXPECT_EQ(r.con().rowText(4), row80(kRuler[0]));
}

}  // namespace
