// The constants dialogue: its rows, columns and echoes, the end rule of each list, and the
// constants it leaves for the scanner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xref/tolix_run.h"

namespace xref {
namespace {

using testing::cells;

// A dialogue on a fresh test console, started on row 2 as after the question on row 1.
struct Dialogue {
  console::TestConsole tc;
  ScanConstants k;
  explicit Dialogue(const std::vector<std::string>& answers) {
    for (const std::string& a : answers) tc.keys->answer(a);
    tc.con->locate(2, 1);
  }
  void run() { changeConstants(*tc.con, k); }
  // Runs until the answers are used up; returns the failure message.
  std::string runToFailure() {
    try {
      run();
    } catch (const console::Failure& f) {
      return f.what();
    }
    return "";
  }
  std::string row(int r) const { return tc.con->rowText(r); }
};

// n empty answers.
std::vector<std::string> returns(int n) {
  return std::vector<std::string>(n, "");
}

// Joins answer lists.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A screen row: text padded with blanks to 80 columns.
std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

const std::string kHint = " <= Return or input new value  ";

TEST(Dialogue, ReturnOnEveryRowChangesNothingAndTakesNineteenAnswers) {
  // 2 limits, 3 omitted rows, 5 range rows and 2 mark rows of two answers each.
  Dialogue d(returns(19) + std::vector<std::string>{"left over"});
  d.run();
  EXPECT_TRUE(d.tc.keys->keysLeft());
  const ScanConstants defaults;
  EXPECT_EQ(d.k.lowerLimit, defaults.lowerLimit);
  EXPECT_EQ(d.k.upperLimit, defaults.upperLimit);
  EXPECT_EQ(d.k.omitted, defaults.omitted);
  for (int i = 0; i < kConstantRows; ++i) {
    EXPECT_EQ(d.k.ranges[i].first, defaults.ranges[i].first);
    EXPECT_EQ(d.k.marks[i].second, defaults.marks[i].second);
  }
  EXPECT_EQ(d.row(2), padded(std::string(37, '*')));
  EXPECT_EQ(d.row(3), padded("***   NOTE All data is in ASCII   ***"));
  EXPECT_EQ(d.row(4), padded(std::string(37, '*')));
  EXPECT_EQ(d.row(5), padded("The lower limit on characters : 33 "));
  EXPECT_EQ(d.row(6), padded("Return or input new value     : "));
  EXPECT_EQ(d.row(7), padded("The uper  limit on characters : 256 "));
  EXPECT_EQ(d.row(8), padded("Return or input new value     : "));
  EXPECT_EQ(d.row(10), padded("These values mark a string with the 2nd (ASCII val.=chr.)if the "
                              "1st is found"));
  EXPECT_EQ(d.row(11), padded(" 1 Value =  40  mark with  42    " + kHint));
  EXPECT_EQ(d.row(12), padded(" 2 Value =  0  mark with  0      " + kHint));
  EXPECT_EQ(d.row(13), padded(""));
}

TEST(Dialogue, TheOmittedListShowsCharacterAndValueAndEndsOnAZero) {
  Dialogue d(returns(4));  // limits, rows 1-2; the answer of row 3 is missing
  EXPECT_EQ(d.runToFailure(), "Input past end");
  EXPECT_EQ(d.row(10).substr(0, 30), "The following are omitted     ");
  EXPECT_EQ(d.row(11), padded(" 1 Char. = \"    Value =  34  " + kHint));
  EXPECT_EQ(d.row(12), padded(" 2 Char. = /    Value =  47  " + kHint));
  EXPECT_EQ(d.row(13), padded(" 3 Char. = " + std::string(1, '\0') + "    Value =  0   " + kHint));
  // With row 3 answered the range list begins: rows 11-20 blanked, then its rows drawn.
  Dialogue r(returns(7));  // range row 1 answered, row 2 waits
  EXPECT_EQ(r.runToFailure(), "Input past end");
  EXPECT_EQ(r.row(11), padded(" 1 Value >  38  & Value <  46    " + kHint));
  EXPECT_EQ(r.row(12), padded(" 2 Value >  57  & Value <  63    " + kHint));
  EXPECT_EQ(r.row(13), padded(""));
}

TEST(Dialogue, ANewCharacterIsEchoedAtColumn61) {
  Dialogue d(returns(4) + std::vector<std::string>{"47"});
  EXPECT_EQ(d.runToFailure(), "Input past end");  // row 4 asks next
  EXPECT_EQ(d.k.omitted[2], 47);
  EXPECT_EQ(cells(d.tc, 13, 61, 13), "New Char. = /");
  EXPECT_EQ(cells(d.tc, 13, 26, 2), "47");
  EXPECT_EQ(d.row(14).substr(0, 12), " 4 Char. = " + std::string(1, '\0'));
}

TEST(Dialogue, ACharacterValueThatIsNoCodeEndsTheRunWhenEchoed) {
  for (const char* value : {"300", "255.5", "-1"}) {
    Dialogue d(returns(2) + std::vector<std::string>{value});
    EXPECT_EQ(d.runToFailure(), "Illegal function call") << value;
    EXPECT_EQ(cells(d.tc, 11, 61, 13), "New Char. =  ") << value;
  }
  Dialogue ok(returns(2) + std::vector<std::string>{"255.4"});
  EXPECT_EQ(ok.runToFailure(), "Input past end");
  EXPECT_EQ(cells(ok.tc, 11, 61, 13), "New Char. = \xff");
}

TEST(Dialogue, AnOverflowingAnswerEndsTheRun) {
  Dialogue d({"1E39"});
  EXPECT_EQ(d.runToFailure(), "Overflow");
}

TEST(Dialogue, TheLimitsTakeAnyNumberAndText) {
  Dialogue d(std::vector<std::string>{"48", "300"} + returns(17));
  d.run();
  EXPECT_EQ(d.k.lowerLimit, 48);
  EXPECT_EQ(d.k.upperLimit, 300);
  Dialogue text(std::vector<std::string>{"ABC", "90.5"} + returns(17));
  text.run();
  EXPECT_EQ(text.k.lowerLimit, 0);
  EXPECT_EQ(text.k.upperLimit, 90.5f);
}

TEST(Dialogue, RangeValuesAreEchoedAtColumn65) {
  Dialogue d(returns(5) + std::vector<std::string>{"50", "60"});
  EXPECT_EQ(d.runToFailure(), "Input past end");
  EXPECT_EQ(d.k.ranges[0].first, 50);
  EXPECT_EQ(d.k.ranges[0].second, 60);
  EXPECT_EQ(d.row(11), padded(" 1 Value >  50  & Value <  60    " + kHint + "New Char. = <"));
}

TEST(Dialogue, AZeroOmittedCharacterEndsTheListForTheScannerButNotTheDialogue) {
  // Row 2 set to 0, row 3 to 65 ("A"), row 4 ends the list; ranges unchanged; mark rows:
  // a pair of zeros typed, then "[" marks with "#", then the end.
  Dialogue d(returns(3) + std::vector<std::string>{"0", "65", ""} + returns(10) +
             std::vector<std::string>{"0", "0", "91", "35", "", ""});
  d.run();
  EXPECT_FALSE(d.tc.keys->keysLeft());
  EXPECT_EQ(d.k.omitted[1], 0);
  EXPECT_EQ(d.k.omitted[2], 65);
  EXPECT_EQ(d.k.marks[1].first, 91);
  EXPECT_EQ(d.k.marks[1].second, 35);
  EXPECT_EQ(splitWords("1 A/B X[1]", d.k), (std::vector<std::string>{"1", "A/B", "X#", "1"}));
}

TEST(Dialogue, AChangedRowCarriesOnPastADefaultZero) {
  // The third omitted row holds 0; typing 0 there does not end the list, Return on row 4 does.
  Dialogue d(returns(4) + std::vector<std::string>{"0", ""} + returns(10) + returns(4));
  d.run();
  EXPECT_FALSE(d.tc.keys->keysLeft());
}

}  // namespace
}  // namespace xref
