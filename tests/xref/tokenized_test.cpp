// The reading of the BASIC's tokenized and protected program files: the keyword tables, the
// constants as LIST writes them, the hidden bytes, the protected form's keys, and the files
// refused. Bytes written by hand come from the format's published tables; whole programs are
// made by the writer of the tests (basic_writer.h) and their listings worked out by hand.
#include "xref/tokenized.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/format.h"
#include "tests/xref/basic_writer.h"
#include "tests/xref/every_kind.h"

namespace xref {
namespace {

using namespace std::string_literals;
using testing::joined;
using testing::kEveryKind;
using testing::kEveryKindListed;
using testing::keywordLines;
using testing::protect;
using testing::savedProgram;
using testing::SaveOptions;
using testing::singleBytes;

// A tokenized file of one line, number 10, holding tokens: the mark, link, line number, the
// tokens, the byte 0 and the end mark.
std::string oneLine(const std::string& tokens) {
  return "\xFF\x34\x12\x0A\x00"s + tokens + "\x00\x00\x00"s;
}

// What LIST shows of that line after "10 ", or the refusal.
std::string listedTokens(const std::string& tokens) {
  const Listing listing = listSavedProgram(oneLine(tokens));
  if (!listing.refusal.empty()) return "refused: " + listing.refusal;
  if (listing.lines.size() != 1) return "lines: " + std::to_string(listing.lines.size());
  return listing.lines[0].substr(3);
}

struct Case {
  std::string tokens;
  std::string listed;
};

TEST(Tokenized, KeywordTokensListAsThePublishedTableNamesThem) {
  const Case cases[] = {
      {"\x81", "END"},
      {"\x8F", "REM"},
      {"\x91 X", "PRINT X"},
      {"\x99", "CONT"},
      {"\x9C", "OUT"},
      {"\x9E", "LLIST"},
      {"\xA0", "WIDTH"},
      {"\xAF", "DEFDBL"},
      {"\xB3", "CALL"},
      {"\xB7", "WRITE"},
      {"\xB9", "RANDOMIZE"},
      {"\xCA", "LOCATE"},
      {"\xCC", "TO"},
      {"\xCE\x15)", "TAB(4)"},
      {"\xD2", "SPC("},
      {"\xD6", "STRING$"},
      {"\xDE", "INKEY$"},
      {"\xE6\xE7\xE8", ">=<"},
      {"\xE9\xEA\xEB\xEC\xED", "+-*/^"},
      {"\xEE\xEF\xF0", "ANDORXOR"},
      {"\xF1 \xF2 \xF3 \xF4", "EQV IMP MOD \\"},
      {"\xFD\x81", "CVI"},
      {"\xFD\x86", "MKD$"},
      {"\xFD\x8B", "EXTERR"},
      {"\xFE\x81", "FILES"},
      {"\xFE\x8D", "DATE$"},
      {"\xFE\x9B", "ENVIRON"},
      {"\xFE\xA1", "CALLS"},
      {"\xFE\xA4", "NOISE"},
      {"\xFE\xA8", "UNLOCK"},
      {"\xFF\x81", "LEFT$"},
      {"\xFF\x93", "STR$"},
      {"\xFF\x9A", "HEX$"},
      {"\xFF\xA5", "LOF"},
  };
  for (const Case& c : cases) EXPECT_EQ(listedTokens(c.tokens), c.listed) << c.listed;
}

TEST(Tokenized, TheBytesTheBasicAddsAreNotListed) {
  const Case cases[] = {
      // ELSE is stored after a colon, "'" as ":REM'", WHILE before a plus token
      {"\x8B X \xCD \x0E\x1E\x00 :\xA1 \x0E\x28\x00"s, "IF X THEN 30 ELSE 40"},
      {"\x91:\x3A\x8F\xD9 NOTE", "PRINT:' NOTE"},
      {"\x91\x3A\x8F\xD9", "PRINT'"},
      {"\xB1\xE9 X\xE8\x1B", "WHILE X<10"},
      {"\xB1 X", "WHILE X"},
      // a colon before anything else, and the plus anywhere else, stay
      {"X\xE7\x12:Y\xE7\xE9\x13", "X=1:Y=+2"},
  };
  for (const Case& c : cases) EXPECT_EQ(listedTokens(c.tokens), c.listed) << c.listed;
}

TEST(Tokenized, StringsRemarksAndDataHoldTheirBytesAsTyped) {
  const Case cases[] = {
      {"\x91 \"\x81:\x8F\x11\" \x81", "PRINT \"\x81:\x8F\x11\" END"},
      {"\x91 \"OPEN", "PRINT \"OPEN"},  // a string the line end closes
      {"\x8F \x91\x0E\x01", "REM \x91\x0E\x01"},
      {"X:\x3A\x8F\xD9\xFE\x23", "X:'\xFE\x23"},
      {"\x84 1,\x91,\"A:B\":\x91", "DATA 1,\x91,\"A:B\":PRINT"},
      {"\x84 X:\xA1 Y", "DATA XELSE Y"},
      // CR and the end-of-text byte would end the line or the text: shown as blanks
      {"\x91 \"A\rB\x1A\x43\"", "PRINT \"A B C\""},
      {"\x8F\rX\x1A", "REM X "},
      // tab and line feed stand for themselves in statements too
      {"\x91\tX\n", "PRINT\tX\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(listedTokens(c.tokens), c.listed) << c.listed;
}

TEST(Tokenized, IntegerConstantsListInTheirOwnBase) {
  const Case cases[] = {
      {"\x11", "0"},
      {"\x16", "5"},
      {"\x1B", "10"},
      {"\x0F\x0B", "11"},
      {"\x0F\xFF", "255"},
      {"\x0F\x00"s, "0"},
      {"\x1C\x00\x01"s, "256"},
      {"\x1C\xFF\x7F", "32767"},
      {"\x1C\xFF\xFF", "-1"},  // the BASIC stores no negative one, but reads it
      {"\x1C\x00\x80"s, "-32768"},
      {"\x0B\x0F\x00"s, "&O17"},
      {"\x0B\xFF\xFF", "&O177777"},
      {"\x0B\x00\x00"s, "&O0"},
      {"\x0C\x1F\x00"s, "&H1F"},
      {"\x0C\xFF\xFF", "&HFFFF"},
      {"\x0C\x00\xB8"s, "&HB800"},
      {"\x89 \x0E\xE8\x03", "GOTO 1000"},
      {"\x89 \x0E\xFF\xFF", "GOTO 65535"},
      {"\xEA\x16", "-5"},
  };
  for (const Case& c : cases) EXPECT_EQ(listedTokens(c.tokens), c.listed) << c.listed;
}

TEST(Tokenized, FloatingConstantsListAsPrintShowsThemWithTheTypeSignsLISTNeeds) {
  // The four or eight bytes of the BASIC's binary format, worked out from its description:
  // mantissa bytes lowest first, the sign bit on top of the last of them, then the exponent
  // (value = 0.1mmm... x 2^(exponent - 128)).
  const Case cases[] = {
      // singles: 7 digits; "!" only where no decimal point shows; exponent forms from 10^7
      // on and below .01
      {"\x1D\x00\x00\x00\x81"s, "1!"},
      {"\x1D\x00\x00\x40\x81"s, "1.5"},
      {"\x1D\x00\x00\xC0\x81"s, "-1.5"},
      {"\x1D\x00\x00\x00\x80"s, ".5"},
      {"\x1D\x00\x50\x43\x91"s, "100000!"},
      {"\x1D\x80\x96\x18\x98"s, "1E+07"},
      {"\x1D\x6F\x12\x03\x77"s, "1E-03"},
      {"\x1D\xDB\x0F\x49\x82"s, "3.141593"},
      {"\x1D\x12\x34\x56\x00"s, "0!"},  // exponent 0: the number 0, whatever the mantissa
      // doubles: 16 digits; "#" on every fixed form; D in the exponent form
      {"\x1F\x00\x00\x00\x00\x00\x00\x40\x81"s, "1.5#"},
      {"\x1F\x00\x62\xAC\xC5\xEB\x78\x2D\xC3"s, "1D+20"},
      {"\x1F\xAB\xAA\xAA\xAA\xAA\xAA\x2A\x7F"s, ".3333333333333333#"},
      {"\x1F\xCD\xCC\xCC\xCC\xCC\xCC\x4C\x7D"s, ".1#"},
      {"\x1F\x00\x00\x40\x0D\x07\xF7\x37\xA2"s, "12345678901#"},
      {"\x1F\x65\x19\xE2\x58\x17\xB7\x51\x73"s, "1D-04"},
      {"\x1F\x00\x00\x00\x00\x00\x00\x00\x00"s, "0#"},
  };
  for (const Case& c : cases) EXPECT_EQ(listedTokens(c.tokens), c.listed) << c.listed;
}

TEST(Tokenized, ASingleListsWithTheDigitsPrintShows) {
  // PRINT's number text less its sign blank, and "!" where it has no point and no exponent
  const float values[] = {1,
                          2,
                          7,
                          10,
                          32767,
                          32768,
                          65535,
                          100000,
                          1234567,
                          9999999,
                          1e7f,
                          12345678,
                          0.5f,
                          0.25f,
                          0.1f,
                          0.01f,
                          0.011f,
                          0.001f,
                          1.5e-5f,
                          3.1415927f,
                          2.5e10f,
                          1.7014117e38f,
                          2.938736e-39f,
                          123.4567f,
                          99999.99f,
                          0.0999999f,
                          1.0000001f,
                          -2.5f,
                          -1e-3f};
  for (const float v : values) {
    std::string expected = console::numberText(v);
    expected.erase(0, expected[0] == ' ' ? 1 : 0);
    if (expected.find_first_of(".E") == std::string::npos) expected += '!';
    EXPECT_EQ(listedTokens("\x1D" + singleBytes(v)), expected) << v;
  }
}

TEST(Tokenized, ALinePointerListsAsTheNumberOfTheLineItLeadsTo) {
  // line 10 at 0x1000 (7 bytes), line 20 at 0x1007 (9 bytes); a pointer holds the address of
  // a line less one
  const std::string file = "\xFF"s + "\x07\x10\x0A\x00\x89\x20\x00"s +
                           "\x10\x10\x14\x00\x89\x0D\xFF\x0F\x00"s + "\x00\x00\x1A"s;
  const Listing listing = listSavedProgram(file);
  ASSERT_EQ(listing.refusal, "");
  EXPECT_EQ(listing.lines, (std::vector<std::string>{"10 GOTO ", "20 GOTO10"}));
  // the same pointer where no line lies
  std::string stray = file;
  stray[15] = '\x0E';
  EXPECT_EQ(listSavedProgram(stray).refusal, "line 20 has a line pointer that leads to no line");
}

TEST(Tokenized, TheProtectedFormIsDecipheredWithThePublishedKeys) {
  // bytes 0-29 enciphered by the published scheme (worked out apart from this code)
  const std::string enciphered =
      "\x4F\x76\xC7\x4B\xAF\xEF\x61\x1A\x81\x10\x63\xEB\x96\x76\xF9\xB6\x62\xA2\x01\x19\xE7"
      "\x49\x9A\x1A\x2E\xFD\x89\x22\x81\xAE";
  std::string plain;
  for (int i = 0; i < 30; ++i) plain += static_cast<char>(i);
  EXPECT_EQ(unprotect(enciphered), plain);
  EXPECT_EQ(protect(plain), enciphered);  // the tests' writer agrees
  // the scheme repeats after 11 x 13 bytes
  const std::string zeros(300, '\0');
  const std::string once = unprotect(zeros);
  EXPECT_EQ(once.substr(143, 143), once.substr(0, 143));
  EXPECT_NE(once.substr(11, 11), once.substr(0, 11));
}

TEST(Tokenized, EveryKindOfTokenAndConstantListsAsTheBasicWould) {
  std::vector<std::string> expected = kEveryKindListed;
  for (const std::string& l : keywordLines()) expected.push_back(l);
  const std::string text = kEveryKind + joined(keywordLines());
  struct Form {
    const char* name;
    SaveOptions options;
  };
  const Form forms[] = {
      {"tokenized", {}},
      {"protected", {.protect = true}},
      {"line pointers", {.linePointers = true, .firstLine = 0x0E2F}},
      {"protected, line pointers", {.protect = true, .linePointers = true}},
      {"no end-of-text byte", {.endOfText = false}},
      {"protected, no end-of-text byte", {.protect = true, .endOfText = false}},
  };
  for (const Form& f : forms) {
    const Listing listing = listSavedProgram(savedProgram(text, f.options));
    EXPECT_EQ(listing.refusal, "") << f.name;
    EXPECT_EQ(listing.lines, expected) << f.name;
  }
  EXPECT_GT(keywords().size(), 180u);  // each keyword of the table went through a line
}

TEST(Tokenized, ProgramsOfNoLineAndBytesAfterTheEndMarkAreRead) {
  EXPECT_EQ(listSavedProgram("\xFF\x00\x00"s).lines, std::vector<std::string>{});
  EXPECT_EQ(listSavedProgram("\xFF\x00\x00"s).refusal, "");
  EXPECT_EQ(listSavedProgram(protect("\x00\x00\x1A"s).insert(0, "\xFE")).refusal, "");
  // a disk copy may leave anything after the end mark
  const Listing listing = listSavedProgram(oneLine("\x91") + "\x1A\x91\x00\xFF garbage"s);
  EXPECT_EQ(listing.refusal, "");
  EXPECT_EQ(listing.lines, std::vector<std::string>{"10 PRINT"});
}

TEST(Tokenized, FilesThatDoNotDecodeAreRefusedWithTheReason) {
  const Case cases[] = {
      {"\xFF", "no end mark"},
      {"\xFF\x00"s, "no end mark"},
      {"\xFF\x34\x12\x0A\x00\x91\x00"s, "no end mark"},
      {"\xFF\x34\x12\x0A\x00\x91\x00\x1A"s, "no end mark"},
      {"\xFF\x34\x12\x0A"s, "a line runs past the end of the file"},
      {"\xFF\x34\x12\x0A\x00\x91"s, "line 10 runs past the end of the file"},
      {"\xFF\x34\x12\x0A\x00\x91 \"AB"s, "line 10 runs past the end of the file"},
      {"\xFF\x34\x12\x0A\x00\x1D\x00\x00"s, "line 10 runs past the end of the file"},
      {"\xFF\x34\x12\x0A\x00\xFF"s, "line 10 runs past the end of the file"},
      {"\xFF\x34\x12\x14\x00\xF5\x00\x00\x00"s, "line 20 holds an unknown token (byte F5)"},
      {"\xFF\x34\x12\x14\x00\x9A\x00\x00\x00"s, "line 20 holds an unknown token (byte 9A)"},
      {"\xFF\x34\x12\x14\x00\x80\x00\x00\x00"s, "line 20 holds an unknown token (byte 80)"},
      {"\xFF\x34\x12\x14\x00\x10\x00\x00\x00"s, "line 20 holds an unknown token (byte 10)"},
      {"\xFF\x34\x12\x14\x00\x1E\x00\x00\x00"s, "line 20 holds an unknown token (byte 1E)"},
      {"\xFF\x34\x12\x14\x00\x01\x00\x00\x00"s, "line 20 holds an unknown token (byte 01)"},
      {"\xFF\x34\x12\x14\x00\x7F\x00\x00\x00"s, "line 20 holds an unknown token (byte 7F)"},
      {"\xFF\x34\x12\x14\x00\xFE\x23\x00\x00\x00"s, "line 20 holds an unknown token (bytes FE 23)"},
      {"\xFF\x34\x12\x14\x00\xFD\x00\x00\x00"s, "line 20 holds an unknown token (bytes FD 00)"},
      {"\xFF\x34\x12\x14\x00\xFF\xA6\x00\x00\x00"s, "line 20 holds an unknown token (bytes FF A6)"},
      // the second line is damaged: nothing of the first is kept
      {"\xFF\x34\x12\x0A\x00\x91\x00\x40\x12\x14\x00\xF6\x00\x00\x00"s,
       "line 20 holds an unknown token (byte F6)"},
  };
  for (const Case& c : cases) {
    const Listing listing = listSavedProgram(c.tokens);
    EXPECT_EQ(listing.refusal, c.listed);
    EXPECT_TRUE(listing.lines.empty()) << c.listed;
  }
}

TEST(Tokenized, AFileOfMoreThan64KBIsRefused) {
  // one line of blanks filling the file to exactly 64 KB: read; one byte more: refused
  std::string file = "\xFF\x34\x12\x0A\x00"s;
  file += std::string(kMaxSavedFile - file.size() - 3, ' ') + "\x00\x00\x00"s;
  ASSERT_EQ(file.size(), kMaxSavedFile);
  EXPECT_EQ(listSavedProgram(file).refusal, "");
  EXPECT_EQ(listSavedProgram(file + "\x1A").refusal, "longer than 64 KB");
}

TEST(Tokenized, AProtectedFileThatDoesNotDecodeIsRefused) {
  const std::string program = savedProgram("10 PRINT\r\n20 GOTO 10\r\n").substr(1);
  const std::string cut = program.substr(0, 10);
  EXPECT_EQ(listSavedProgram("\xFE" + protect(cut)).refusal,
            "line 20 runs past the end of the file");
}

}  // namespace
}  // namespace xref
