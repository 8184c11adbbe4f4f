// The console core: screen printing, colours, prompted input, polls and the end of a program.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/test_backend.h"

namespace console {
namespace {

TEST(Screen, PrintWrapsAtColumn80AndScrollsAtRow25) {
  TestConsole t;
  Console& con = *t.con;
  con.locate(25, 75);
  con.scr().print("ABCDEFGH");  // six on row 25, the rest wraps and scrolls the screen up
  EXPECT_EQ(con.rowText(24).substr(74), "ABCDEF");
  EXPECT_EQ(con.rowText(25).substr(0, 3), "GH ");
  EXPECT_EQ(con.screen().row, 25);
  EXPECT_EQ(con.screen().col, 3);
}

TEST(Screen, AFullRowThenALineEndAdvancesOneRowOnly) {
  TestConsole t;
  Console& con = *t.con;
  con.locate(3, 1);
  con.scr().print(std::string(80, 'x')).nl();
  EXPECT_EQ(con.screen().row, 4);
  EXPECT_EQ(con.screen().col, 1);
  con.scr().print("y");
  EXPECT_EQ(con.rowText(4).substr(0, 2), "y ");
}

TEST(Screen, TextOverSeveralRowsTakesThePenOfThePrint) {
  TestConsole t;
  Console& con = *t.con;
  con.color(14, 1);
  con.locate(24, 41);
  con.scr().print(std::string(40, 'a') + std::string(80, 'b') + "c");  // scrolls twice
  EXPECT_EQ(con.rowText(23).substr(40), std::string(40, 'a'));
  EXPECT_EQ(con.rowText(24), std::string(80, 'b'));
  EXPECT_EQ(con.rowText(25).substr(0, 2), "c ");
  for (int c : {41, 80}) EXPECT_EQ(con.screen().at(23, c), (Cell{'a', 14, 1})) << c;
  for (int c : {1, 80}) EXPECT_EQ(con.screen().at(24, c), (Cell{'b', 14, 1})) << c;
  EXPECT_EQ(con.screen().at(25, 1), (Cell{'c', 14, 1}));
  EXPECT_EQ(con.screen().at(25, 2), (Cell{' ', 14, 1}));  // the row scrolled in, blank in the pen
  EXPECT_EQ(con.screen().col, 2);
}

// Texts of every length at several columns, written many cells at a time: each character in
// its cell in the pen, the cells before and after it as they were.
TEST(Screen, TextOfAnyLengthFillsExactlyItsCells) {
  TestConsole t;
  Console& con = *t.con;
  for (int start : {1, 2, 8, 17, 33, 64}) {
    for (int length = 1; start + length - 1 <= kCols; ++length) {
      con.color(2, 5);
      con.cls();  // blanks in colour 2 on 5 around the text
      std::string text;
      for (int i = 0; i < length; ++i) text += static_cast<char>(33 + (i * 7 + start) % 90);
      con.color(30, 3);
      con.locate(7, start);
      con.scr().print(text);
      for (int c = 1; c <= kCols; ++c) {
        const bool inText = c >= start && c < start + length;
        const Cell expected =
            inText ? Cell{static_cast<uint8_t>(text[c - start]), 30, 3} : Cell{' ', 2, 5};
        ASSERT_EQ(con.screen().at(7, c), expected)
            << "start " << start << " length " << length << " column " << c;
      }
      ASSERT_EQ(con.screen().at(8, 1), (Cell{' ', 2, 5})) << start << " " << length;
    }
  }
}

// Text is written eight cells at a time and a repeated character filled with a last eight that
// may overlap: at every column and length, exactly the cells of the text change, each with its
// own character in the pen, the cells beside them keep what they held. A text repeated but for
// its last character is no repeated text.
TEST(Screen, TextAtEveryColumnAndLengthSetsExactlyItsCells) {
  std::string varied;
  for (int i = 0; i < kCols; ++i) varied += static_cast<char>(i % 3 == 0 ? 0xFF - i : 'A' + i % 26);
  for (int kind = 0; kind < 3; ++kind) {
    for (int col = 1; col <= kCols; ++col) {
      for (int n = 0; col + n <= kCols + 1; ++n) {
        std::string text = kind == 0 ? varied.substr(0, n) : std::string(n, '\xDB');
        if (kind == 2 && n > 0) text.back() = 'x';
        TestConsole t;
        Console& con = *t.con;
        con.color(2, 5);
        con.locate(7, 1);
        con.scr().print(std::string(kCols, '.'));
        con.color(31, 15);  // blinking bright white on a background stored as 7
        con.locate(7, col);
        con.scr().print(text);
        for (int c = 1; c <= kCols; ++c) {
          const bool inText = c >= col && c < col + n;
          const Cell want =
              inText ? Cell{static_cast<uint8_t>(text[c - col]), 31, 7} : Cell{'.', 2, 5};
          ASSERT_EQ(con.screen().at(7, c), want)
              << "kind " << kind << ", column " << col << ", length " << n << ", cell " << c;
        }
      }
    }
  }
}

TEST(Display, AScreenIsShownAgainOnlyWhenSomethingChanged) {
  TestConsole t;
  Console& con = *t.con;
  con.flush();
  con.flush();
  con.delayTicks(5);
  EXPECT_EQ(t.keys->presents(), 1);
  con.scr().print("x");
  con.flush();
  con.flush();
  EXPECT_EQ(t.keys->presents(), 2);
  con.scr().print("");  // nothing written
  con.flush();
  EXPECT_EQ(t.keys->presents(), 2);
  con.locate(5, 5);  // the cursor alone moves
  con.flush();
  EXPECT_EQ(t.keys->presents(), 3);
  con.color(std::nullopt, std::nullopt, 4);  // the border alone changes
  con.flush();
  EXPECT_EQ(t.keys->presents(), 4);
}

TEST(Screen, LocateAndColourRangesAreChecked) {
  TestConsole t;
  Console& con = *t.con;
  for (auto [r, c] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    EXPECT_THROW(con.locate(r, c), Failure) << r << "," << c;
  }
  EXPECT_THROW(con.color(32), Failure);
  EXPECT_THROW(con.color(1, 16), Failure);
  EXPECT_THROW(con.color(1, 1, 16), Failure);
  con.color(4, 9, 3);
  con.color(20);  // the foreground alone: background and border kept
  EXPECT_EQ(con.screen().fg, 20);
  EXPECT_EQ(con.screen().bg, 9);
  EXPECT_EQ(con.screen().border, 3);
  con.locate(7);  // a row alone keeps the column
  EXPECT_EQ(con.screen().col, 1);
}

TEST(Screen, ClearUsesTheBackgroundLessEightAndHomesTheCursor) {
  TestConsole t;
  Console& con = *t.con;
  con.locate(10, 10);
  con.color(15, 12);
  con.cls();
  EXPECT_EQ(con.screen().at(25, 80).bg, 4);
  EXPECT_EQ(con.screen().row, 1);
  EXPECT_EQ(con.screen().col, 1);
  con.scr().print("A");
  EXPECT_EQ(con.screen().at(1, 1).fg, 15);
  EXPECT_EQ(con.screen().at(1, 1).bg, 4);
}

TEST(Channel, NumbersZonesAndTemplatesOnTheScreen) {
  TestConsole t;
  Console& con = *t.con;
  con.scr().print(5).print(-5).print("|").nl();
  EXPECT_EQ(con.rowText(1).substr(0, 7), " 5 -5 |");
  con.scr().print("A").zone().print("B").nl();
  EXPECT_EQ(con.rowText(2).substr(0, 16), "A             B ");
  con.scr().printUsing("Disk ## has ###### bytes free ", {3.0f, 4608.0f}).nl();
  EXPECT_EQ(con.rowText(3).substr(0, 30), "Disk  3 has   4608 bytes free ");
}

// A line set side by side reaches the screen as the same cells as its items printed one by
// one, across the end of a row too; a line longer than its own room goes on in a string; a
// formatted print that fails sets nothing.
TEST(PrintLine, SameAsItsItemsOneByOne) {
  const UsingFormat numbers("#### ");
  const UsingFormat tail(" \\        \\ Rec:###");
  for (const int column : {1, 40, 75}) {
    TestConsole a, b;
    a.con->locate(5, column);
    a.con->scr()
        .printUsing("#### ", {12, 3})
        .print("FILE0001 BAS")
        .printUsing(" \\        \\ Rec:###", {"Disk #  1 Volume", -7});
    PrintLine line;
    line.formatted(numbers, {12, 3}).text("FILE0001 BAS").formatted(tail, {"Disk #  1 Volume", -7});
    b.con->locate(5, column);
    b.con->scr().print(line.view());
    for (int r = 5; r <= 6; ++r) EXPECT_EQ(a.con->rowText(r), b.con->rowText(r)) << column;
    EXPECT_EQ(a.con->screen().col, b.con->screen().col);
  }
}

TEST(PrintLine, LongLinesCutsAndFailures) {
  const UsingFormat tail("\\        \\Rec:###");
  const std::string longText(700, 'x');
  PrintLine line;
  line.text("head ");
  EXPECT_THROW(line.formatted(tail, {3, 4}), Failure);  // a number for the text field
  EXPECT_EQ(line.view(), "head ");
  line.text(longText).formatted(tail, {"ABCDEFGHIJKL", 7});
  EXPECT_EQ(line.view(), "head " + longText + "ABCDEFGHIJRec:  7");
  line.cut(5);
  line.formatted(tail, {"AB", 100});
  EXPECT_EQ(line.view(), "head AB        Rec:100");
  // filled to the last bytes of its room, then past them
  PrintLine full;
  full.text(std::string(500, 'y')).formatted(tail, {"AB", 1});
  EXPECT_EQ(full.view(), std::string(500, 'y') + "AB        Rec:  1");
  EXPECT_EQ(full.size(), 517u);
}

struct AnswerCase {
  std::string typed;
  std::string answer;
};

TEST(Input, AnswerRules) {
  const AnswerCase cases[] = {
      {"  hello  ", "hello"}, {"a,b", "a"}, {"\"  a,b \"", "  a,b "}, {"", ""},
      {" x , y", "x"},        {"Y", "Y"},
  };
  for (const auto& c : cases) {
    TestConsole t;
    t.keys->answer(c.typed);
    EXPECT_EQ(t.con->input("Q"), c.answer) << "typed [" << c.typed << "]";
  }
}

TEST(Input, PromptQuestionMarkEchoAndEditing) {
  TestConsole t;
  Console& con = *t.con;
  for (const char* k : {"A", "B", "\b", "C", "\x1b", "D", "E"}) t.keys->press(k);
  t.keys->press(std::string("\0H", 2));  // an extended key edits nothing
  t.keys->press("\r");
  EXPECT_EQ(con.input("Name", true, true), "DE");
  EXPECT_EQ(con.rowText(1).substr(0, 10), "Name? DE  ");
  EXPECT_EQ(con.screen().row, 1);  // stays on the line
  EXPECT_EQ(con.screen().col, 9);
}

TEST(Input, AnEraseBackToAFullRowEndsTheLineOneRowDown) {
  // The prompt and the answer fill row 3 exactly once the erasing is done; the line end then
  // goes to row 4, as after typing that answer straight away.
  struct EraseCase {
    size_t promptLength;
    std::vector<std::string> keys;
    std::string answer;
  };
  const EraseCase cases[] = {
      {79, {"a", "b", "\b"}, "a"},        // Backspace takes "b" back from row 4
      {80, {"x", "\x1b"}, ""},            // Esc takes back all there was on row 4
      {78, {"a", "b", "c", "\b"}, "ab"},  // Backspace takes back the one character on row 4
  };
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(c.promptLength);
    TestConsole t;
    Console& con = *t.con;
    con.locate(3, 1);
    for (const std::string& k : c.keys) t.keys->press(k);
    t.keys->press("\r");
    const std::string prompt(c.promptLength, 'P');
    EXPECT_EQ(con.input(prompt), c.answer);
    EXPECT_EQ(con.rowText(3), prompt + c.answer);
    EXPECT_EQ(con.rowText(4), std::string(80, ' '));
    EXPECT_EQ(con.screen().row, 4);
    EXPECT_EQ(con.screen().col, 1);
  }
}

TEST(Keyboard, PollsSeeAKeyAtItsPollAndWaitsSeeAnswersOnly) {
  TestConsole t;
  Console& con = *t.con;
  t.keys->pressAtPoll(3, "k");
  EXPECT_EQ(con.inkey(), "");
  EXPECT_EQ(con.inkey(), "");
  EXPECT_EQ(con.inkey(), "k");
  t.keys->answer("x");
  EXPECT_EQ(con.inkey(), "");  // an answer is for a prompt, never for a poll
  EXPECT_EQ(con.input(""), "x");
  EXPECT_THROW(con.input(""), Failure);  // the keyboard has ended: Input past end
}

TEST(Keyboard, CtrlCIsTheBreak) {
  TestConsole t;
  t.keys->press("\x03");
  int status = runProgram(*t.con, [](Console& c) {
    for (;;) c.inkey();
  });
  EXPECT_EQ(status, 130);
}

TEST(RunProgram, StatusesAndTheFailureMessage) {
  TestConsole t;
  EXPECT_EQ(runProgram(*t.con, [](Console&) {}), 0);
  EXPECT_EQ(runProgram(*t.con, [](Console&) { throw ProgramEnd{0}; }), 0);
  t.con->locate(6, 1);
  t.con->scr().print(std::string(30, ':'));
  t.con->locate(5, 10);
  t.con->scr().print("x");
  EXPECT_EQ(runProgram(*t.con, [](Console&) { throw Failure("File not found"); }), 1);
  EXPECT_EQ(t.con->rowText(6), "File not found" + std::string(66, ' '));  // old text blanked
  EXPECT_EQ(t.con->screen().row, 7);
}

TEST(Clock, FrozenClockStrings) {
  TestConsole t(".", "1986-03-14 10:20:30");
  EXPECT_EQ(t.con->timeString(), "10:20:30");
  EXPECT_EQ(t.con->dateString(), "03-14-1986");
}

TEST(Random, ReseedRepeatsAndFractionsStayInRange) {
  TestConsole t;
  t.con->randomize(7);
  float a = t.con->rnd();
  t.con->randomize(7);
  EXPECT_EQ(t.con->rnd(), a);
  for (int i = 0; i < 10000; ++i) {
    float r = t.con->rnd();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
}

}  // namespace
}  // namespace console
