// Whole TOLIX runs on programs saved by the BASIC in its tokenized and protected forms: the
// report is the one of the text LIST shows for the program, a file that does not decode is
// refused with no report written, and a text program holding the marks' bytes after its
// first byte reads as it always did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xref/basic_writer.h"
#include "tests/xref/every_kind.h"
#include "tests/xref/tolix_run.h"

namespace xref {
namespace {

using namespace std::string_literals;
using testing::headerLines;
using testing::joined;
using testing::recordLine;
using testing::refs;
using testing::savedProgram;
using testing::SaveOptions;
using testing::TempDir;
using testing::TolixRun;

// The report TOLIX writes for the file bytes saved as PROG.BAS, with the default answers.
std::string reportOf(const std::string& bytes) {
  TempDir dir;
  dir.write("PROG.BAS", bytes);
  TolixRun t(dir);
  t.files("PROG.BAS");
  EXPECT_EQ(t.run(), 0);
  return dir.read("PROG.XRF");
}

// The program of every kind with a line whose listing is longer than a line TOLIX reads
// (255 characters): the text saved as text is read as two lines, and so is the listing.
std::string everyKindProgram() {
  std::string text = testing::kEveryKind + joined(testing::keywordLines());
  text += "130 PRINT";
  for (int i = 0; i < 30; ++i) text += ":RANDOMIZE";
  return text + "\r\n";
}

std::string everyKindListing() {
  std::string listing = joined(testing::kEveryKindListed) + joined(testing::keywordLines());
  listing += "130 PRINT";
  for (int i = 0; i < 30; ++i) listing += ":RANDOMIZE";
  return listing + "\r\n";
}

TEST(SavedRun, EveryFormOfTheProgramGivesTheReportOfItsListing) {
  const std::string expected = reportOf(everyKindListing());
  ASSERT_GT(expected.size(), headerLines("PROG.BAS").size() + 1000);
  struct Form {
    const char* name;
    SaveOptions options;
  };
  const Form forms[] = {
      {"tokenized", {}},
      {"protected", {.protect = true}},
      {"line pointers", {.linePointers = true}},
      {"protected, line pointers, no end-of-text byte",
       {.protect = true, .linePointers = true, .endOfText = false}},
  };
  for (const Form& f : forms) {
    EXPECT_EQ(reportOf(savedProgram(everyKindProgram(), f.options)), expected) << f.name;
  }
}

TEST(SavedRun, TheReportOfATokenizedProgramWorkedOutByHand) {
  // LIST shows 10 A=100000!:GOTO 10 and 20 PRINT A,"DONE": the number key of 100000! has two
  // blanks, that of 10 six, so 10 sorts first
  const std::string report = reportOf(savedProgram("10 A=100000:GOTO 10\r\n20 PRINT A,\"DONE\""));
  EXPECT_EQ(report,
            headerLines("PROG.BAS") + recordLine(1, "      10", refs({10})) +
                recordLine(2, "  100000", refs({10})) + recordLine(3, "A       ", refs({10, 20})) +
                recordLine(4, "DONE    ", refs({20})) + recordLine(5, "GOTO    ", refs({10})) +
                recordLine(6, "PRINT   ", refs({20})) + "\x1a");
}

TEST(SavedRun, TheHeaderAndTheDefaultReportNameAreThoseOfTheFileAsNamed) {
  TempDir dir;
  dir.write("GAME.TOK", savedProgram("10 END\r\n", {.protect = true}));
  TolixRun t(dir);
  t.files("GAME.TOK");
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(t.row(2).substr(0, 28), "OUTPUT FILE NAME  :GAME.XRF ");
  EXPECT_EQ(dir.read("GAME.XRF"),
            headerLines("GAME.TOK") + recordLine(1, "END     ", refs({10})) + "\x1a");
}

TEST(SavedRun, AFileThatDoesNotDecodeIsRefusedAndNoReportWritten) {
  const std::string good = savedProgram("10 PRINT X\r\n20 GOTO 10\r\n", {.endOfText = false});
  std::string unknown = good;
  unknown[5] = '\xF5';  // the PRINT token
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"cut in a line", good.substr(0, good.size() - 4), "line 20 runs past the end of the file"},
      {"no end mark", good.substr(0, good.size() - 2), "no end mark"},
      {"unknown token", unknown, "line 10 holds an unknown token (byte F5)"},
      {"protected, cut", savedProgram("10 PRINT X\r\n", {.protect = true}).substr(0, 7),
       "line 10 runs past the end of the file"},
      {"more than 64 KB", "\xFF" + std::string(kMaxSavedFile, '\0'), "longer than 64 KB"},
      {"the mark alone", "\xFE", "no end mark"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("PROG.BAS", c.bytes);
    dir.write("OLD.XRF", "the report of an earlier run");
    TolixRun t(dir);
    t.files("PROG.BAS", "OLD.XRF");
    EXPECT_EQ(t.run(), 1) << c.name;
    EXPECT_EQ(t.row(2).substr(0, 21 + c.reason.size()), "not a BASIC program: " + c.reason)
        << c.name;
    EXPECT_EQ(std::string(t.tc.con->endFailure().what()), "not a BASIC program: " + c.reason);
    EXPECT_EQ(t.tc.con->endFailure().detail, "PROG.BAS") << c.name;
    EXPECT_FALSE(dir.exists("PROG.XRF")) << c.name;
    EXPECT_EQ(dir.read("OLD.XRF"), "the report of an earlier run") << c.name;
    EXPECT_EQ(dir.read("PROG.BAS"), c.bytes) << c.name;
  }
}

TEST(SavedRun, TextHoldingTheMarksBytesAfterItsFirstByteReadsAsText) {
  // the bytes 255 and 254 are word characters: PRINT's string is the word of those two, and
  // the second line's first word does not read as a number, so its words go on line 0
  const std::string text =
      "10 PRINT \"\xFF\xFE\"\r\n\xFE"
      "20 GOTO 10\r\n";
  EXPECT_EQ(reportOf(text), headerLines("PROG.BAS") + recordLine(1, "      10", refs({0})) +
                                recordLine(2, "GOTO    ", refs({0})) +
                                recordLine(3, "PRINT   ", refs({10})) +
                                recordLine(4, "\xFF\xFE      ", refs({10})) + "\x1a");
  // a first byte of another kind (the mark of a memory image) is text too
  EXPECT_EQ(reportOf("\xFD"
                     "10 END\r\n"),
            headerLines("PROG.BAS") + recordLine(1, "END     ", refs({0})) + "\x1a");
}

}  // namespace
}  // namespace xref
