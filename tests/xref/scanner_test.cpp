// The word scanner's pure parts: classification, words, marks, keys, line-number texts and
// the entry rules of the reference table.
#include "xref/scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"

namespace xref {
namespace {

using Words = std::vector<std::string>;

// The keys of the words proper of a line, as the scanner records them.
Words keysOf(const std::string& line, const ScanConstants& k = ScanConstants{}) {
  const Words words = splitWords(line, k);
  Words keys;
  for (size_t i = 1; i < words.size(); ++i) keys.push_back(wordKey(words[i]));
  return keys;
}

// A key: text padded to eight characters, or a number right-aligned in eight.
std::string text8(const std::string& s) {
  return s + std::string(8 - s.size(), ' ');
}
std::string num8(const std::string& s) {
  return std::string(8 - s.size(), ' ') + s;
}

// ---------------------------------------------------------------------------------------------
// Classification under the default constants
// ---------------------------------------------------------------------------------------------

TEST(Classify, DefaultDelimitersAreExactlyTheDocumentedCodes) {
  const ScanConstants k;
  std::string delimiters;
  for (int c = 0; c <= 255; ++c) {
    if (!classify(static_cast<unsigned char>(c), k).wordChar) delimiters += static_cast<char>(c);
  }
  std::string expected;
  for (int c = 0; c <= 32; ++c) expected += static_cast<char>(c);
  expected += "\"'()*+,-/:;<=>[\\]{|}";
  EXPECT_EQ(delimiters, expected);
}

TEST(Classify, OnlyTheOpeningParenthesisCarriesTheDefaultMark) {
  const ScanConstants k;
  for (int c = 0; c <= 255; ++c) {
    EXPECT_EQ(classify(static_cast<unsigned char>(c), k).mark, c == '(' ? 42.0f : 0.0f) << c;
  }
}

// ---------------------------------------------------------------------------------------------
// Lines and their words (default constants)
// ---------------------------------------------------------------------------------------------

struct LineCase {
  const char* line;
  Words words;  // all words, the line-number word first
};

class SplitLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(SplitLines, GivesTheWordsInOrder) {
  EXPECT_EQ(splitWords(GetParam().line, ScanConstants{}), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, SplitLines,
    ::testing::Values(LineCase{"10 PRINT A$(I);\"X\"", {"10", "PRINT", "A$*", "I", "X"}},
                      LineCase{"20 GOTO 100", {"20", "GOTO", "100"}},
                      LineCase{"30 A (1)", {"30", "A", "1"}},
                      LineCase{"40 RANDOMIZE TIMER", {"40", "RANDOMIZE", "TIMER"}},
                      LineCase{"50 DIM CUSTOMERS(10)", {"50", "DIM", "CUSTOMERS*", "10"}},
                      LineCase{"60 REM HELLO, WORLD", {"60", "REM", "HELLO", "WORLD"}},
                      LineCase{"70 PRINT \"TOTAL:\";T", {"70", "PRINT", "TOTAL", "T"}},
                      LineCase{"80 X=A(B(2))", {"80", "X", "A*", "B*", "2"}},
                      LineCase{"90 'ON ERROR", {"90", "ON", "ERROR"}},
                      LineCase{"100 A=B*C+D-E/F", {"100", "A", "B", "C", "D", "E", "F"}},
                      LineCase{"110 IF A<>B THEN 20", {"110", "IF", "A", "B", "THEN", "20"}},
                      LineCase{"120 X!=#1:Y%=&H1F", {"120", "X!", "#1", "Y%", "&H1F"}},
                      LineCase{"130 A[1]=B{2}|C\\D", {"130", "A", "1", "B", "2", "C", "D"}},
                      LineCase{"140 A.B@C?D^E_F`G~H", {"140", "A.B@C?D^E_F`G~H"}},
                      LineCase{"150 \x80\xe9\xff", {"150", "\x80\xe9\xff"}},
                      LineCase{"160 A\nB\tC", {"160", "A", "B", "C"}},
                      LineCase{"PRINT X", {"PRINT", "X"}}, LineCase{"", {}}, LineCase{"      ", {}},
                      LineCase{" ;:,\"() ", {}}, LineCase{"170 A(", {"170", "A*"}},
                      LineCase{"180 ((X", {"180", "X"}}));

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

struct KeyCase {
  const char* word;
  std::string key;
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, AreEightCharacters) {
  const std::string key = wordKey(GetParam().word);
  EXPECT_EQ(key, GetParam().key);
  EXPECT_EQ(key.size(), 8u);
}

// The scan puts each key into the string it keeps for it: the same key, whatever was there.
TEST_P(Keys, ArePutInPlaceAlike) {
  std::string key = "a key of an earlier line, longer than eight";
  wordKeyInto(GetParam().word, key);
  EXPECT_EQ(key, GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Keys,
    ::testing::Values(
        KeyCase{"PRINT", text8("PRINT")}, KeyCase{"A$*", text8("A$*")},
        KeyCase{"RANDOMIZE", "RANDOMIZ"}, KeyCase{"CUSTOMERS*", "CUSTOMER"},
        KeyCase{"ABCDEFG*", "ABCDEFG*"}, KeyCase{"10", num8("10")}, KeyCase{"0010", num8("10")},
        KeyCase{"10%", num8("10")}, KeyCase{"&H1F", num8("31")}, KeyCase{"1.5", num8("1.5")},
        KeyCase{"100", num8("100")}, KeyCase{"1", num8("1")}, KeyCase{"1234567", num8("1234567")},
        KeyCase{"12345678", "12345678"}, KeyCase{"123456789", "12345678"}, KeyCase{"X", text8("X")},
        KeyCase{"0", text8("0")}, KeyCase{"0.5", text8("0.5")}, KeyCase{".99", text8(".99")},
        KeyCase{"1E7", num8("1E+07")}, KeyCase{"2.5E10", num8("2.5E+10")}, KeyCase{"7X", num8("7")},
        KeyCase{"1*", num8("1")}, KeyCase{"&HFFFF", text8("&HFFFF")}));

// The open cases: a number text of more than eight characters, and a reading beyond single
// precision, keep the word as text, so the key still has eight characters and the run goes on.
INSTANTIATE_TEST_SUITE_P(Overlong, Keys,
                         ::testing::Values(KeyCase{"1.23E10", text8("1.23E10")},
                                           KeyCase{"1E39", text8("1E39")},
                                           KeyCase{"&H10000", text8("&H10000")},
                                           KeyCase{"9D99", text8("9D99")}));

TEST(Keys, TheLinesOfTheEdgeCasesGiveTheirKeys) {
  EXPECT_EQ(keysOf("10 PRINT A$(I);\"X\""),
            (Words{text8("PRINT"), text8("A$*"), text8("I"), text8("X")}));
  EXPECT_EQ(keysOf("20 GOTO 100"), (Words{text8("GOTO"), num8("100")}));
  EXPECT_EQ(keysOf("30 A (1)"), (Words{text8("A"), num8("1")}));
  EXPECT_EQ(keysOf("40 DIM CUSTOMERS(10)"), (Words{text8("DIM"), "CUSTOMER", num8("10")}));
  EXPECT_EQ(keysOf("50 N=10:M=0010:K=10%:H=&H1F:F=1.5"),
            (Words{text8("N"), num8("10"), text8("M"), num8("10"), text8("K"), num8("10"),
                   text8("H"), num8("31"), text8("F"), num8("1.5")}));
  EXPECT_EQ(keysOf("60 X=12345678"), (Words{text8("X"), "12345678"}));
}

TEST(Keys, NumberKeysOfWholeNumbersSortInNumericOrder) {
  EXPECT_LT(wordKey("20"), wordKey("100"));
  EXPECT_LT(wordKey("999"), wordKey("1000"));
  EXPECT_LT(wordKey("2"), wordKey("1.5"));  // more blanks first
  EXPECT_LT(wordKey("9999999"), wordKey("A"));
}

// ---------------------------------------------------------------------------------------------
// Line-number texts
// ---------------------------------------------------------------------------------------------

struct LineNumberCase {
  const char* word;
  double value;
  const char* text;
};

class LineNumbers : public ::testing::TestWithParam<LineNumberCase> {};

TEST_P(LineNumbers, AreSixCharacters) {
  const LineNumber n = lineNumberOf(GetParam().word);
  EXPECT_EQ(n.text, GetParam().text);
  EXPECT_DOUBLE_EQ(n.value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Words, LineNumbers,
    ::testing::Values(
        LineNumberCase{"10", 10, "    10"}, LineNumberCase{"0010", 10, "    10"},
        LineNumberCase{"65529", 65529, " 65529"}, LineNumberCase{"99999", 99999, " 99999"},
        LineNumberCase{"PRINT", 0, "     0"}, LineNumberCase{"0", 0, "     0"},
        LineNumberCase{"12A", 12, "    12"}, LineNumberCase{"1.5", 1.5, "   1.5"},
        // beyond six characters: the last six of the number text
        LineNumberCase{"100000", 100000, "100000"}, LineNumberCase{"1234567", 1234567, "234567"},
        // beyond single precision: the last six characters of the word
        LineNumberCase{"1E39", 1e39, "  1E39"}, LineNumberCase{"12345E40", 12345e40, "345E40"}));

// ---------------------------------------------------------------------------------------------
// Changed constants
// ---------------------------------------------------------------------------------------------

TEST(Constants, ChangedLimitsMoveTheWordCharacters) {
  ScanConstants k;
  k.lowerLimit = 48;  // "!", "#", "$", "%", "&", "." and "0"-... : below 48 now delimiters
  k.upperLimit = 90;  // lower case letters above
  EXPECT_EQ(splitWords("10 A$=b.c%1", k), (Words{"10", "A", "1"}));
}

TEST(Constants, FractionalLimitsCompareAsNumbers) {
  ScanConstants k;
  k.lowerLimit = 32.5f;  // the blank stays a delimiter, "!" a word character
  k.upperLimit = 65.5f;  // "A" (65) in, "B" (66) out
  EXPECT_EQ(splitWords("1 !A B", k), (Words{"1", "!A"}));
}

TEST(Constants, AZeroOmittedCharacterEndsTheList) {
  ScanConstants k;
  k.omitted = {34, 47, 65};  // "A" omitted
  EXPECT_EQ(splitWords("1 BAD", k), (Words{"1", "B", "D"}));
  k.omitted = {34, 0, 65};  // the 0 ends the list: "A" and "/" are word characters again
  EXPECT_EQ(splitWords("1 BAD/X", k), (Words{"1", "BAD/X"}));
}

TEST(Constants, AZeroLowerValueEndsTheRanges) {
  ScanConstants k;
  k.ranges = {{{38, 46}, {0, 100}, {57, 63}}};  // the colon (58) is a word character now
  EXPECT_EQ(splitWords("1 A:B=C", k), (Words{"1", "A:B=C"}));
}

TEST(Constants, RangesAreStrict) {
  ScanConstants k;
  k.ranges = {{{64, 67}}};  // only "A" and "B" inside; "(" becomes a word character
  EXPECT_EQ(splitWords("1 @ABC(", k), (Words{"1", "@", "C(*"}));
}

TEST(Constants, ZeroMarkPairsDoNotEndThePairs) {
  ScanConstants k;
  k.marks = {{{0, 0}, {0, 0}, {91, 35}}};  // "[" marks with "#"
  EXPECT_EQ(splitWords("1 X[1] Y(2)", k), (Words{"1", "X#", "1", "Y", "2"}));
}

TEST(Constants, AMarkFoundInsideAWordIsAppendedAtItsEnd) {
  ScanConstants k;
  k.marks = {{{65, 33}, {40, 42}}};  // "A" marks with "!"
  EXPECT_EQ(splitWords("1 BAD(1) ABBA", k), (Words{"1", "BAD!", "1", "ABBA!"}));
}

TEST(Constants, OnlyTheFirstMarkOfAWordCounts) {
  ScanConstants k;
  k.marks = {{{65, 33}, {40, 42}}};
  EXPECT_EQ(splitWords("1 XA(", k), (Words{"1", "XA!"}));
}

TEST(Constants, AMarkOnADelimiterThatEndsNoWordDoesNothing) {
  EXPECT_EQ(splitWords("1 ( (X) + (", ScanConstants{}), (Words{"1", "X"}));
}

TEST(Constants, CharacterOfRoundsAndRefusesNonCodes) {
  EXPECT_EQ(characterOf(47), "/");
  EXPECT_EQ(characterOf(46.6f), "/");
  EXPECT_EQ(characterOf(255.4f), "\xff");
  EXPECT_EQ(characterOf(-0.4f), std::string(1, '\0'));
  EXPECT_THROW(characterOf(255.5f), console::Failure);
  EXPECT_THROW(characterOf(-0.5f), console::Failure);
  EXPECT_THROW(characterOf(300), console::Failure);
}

// ---------------------------------------------------------------------------------------------
// Entry rules
// ---------------------------------------------------------------------------------------------

// The line-number text of line n.
std::string lineText(int n) {
  return lineNumberOf(std::to_string(n)).text;
}

// The line-number texts of lines from..to, concatenated.
std::string lineTexts(int from, int to) {
  std::string s;
  for (int n = from; n <= to; ++n) s += lineText(n);
  return s;
}

TEST(Entries, FortyOneOccurrencesMakeTwoEntries) {
  ReferenceTable t;
  for (int n = 1; n <= 41; ++n) EXPECT_TRUE(recordReference(t, text8("PRINT"), lineText(n)));
  ASSERT_EQ(t.entries.size(), 2u);
  EXPECT_EQ(t.entries[0], text8("PRINT") + lineTexts(1, 40));
  EXPECT_EQ(t.entries[0].size(), 248u);
  EXPECT_EQ(t.entries[1], text8("PRINT") + lineText(41));
}

TEST(Entries, FortyFiveOccurrencesSplitFortyAndFive) {
  ReferenceTable t;
  for (int n = 1; n <= 45; ++n) {
    recordReference(t, text8("A"), lineText(n));
    recordReference(t, text8("B"), lineText(n));
  }
  ASSERT_EQ(t.entries.size(), 4u);
  EXPECT_EQ(t.entries[0], text8("A") + lineTexts(1, 40));
  EXPECT_EQ(t.entries[1], text8("B") + lineTexts(1, 40));
  EXPECT_EQ(t.entries[2], text8("A") + lineTexts(41, 45));
  EXPECT_EQ(t.entries[3], text8("B") + lineTexts(41, 45));
}

TEST(Entries, ThreeUsesOnOneLineGiveThreeTexts) {
  ReferenceTable t;
  for (int i = 0; i < 3; ++i) recordReference(t, text8("X"), lineText(20));
  EXPECT_EQ(t.entries, (Words{text8("X") + "    20    20    20"}));
}

TEST(Entries, TheFullTableLosesNewWordsButFillsEntriesWithRoom) {
  ReferenceTable t;
  for (int i = 0; i < kMaxEntries; ++i) {
    ASSERT_TRUE(recordReference(t, num8(std::to_string(i + 1)), lineText(10)));
  }
  EXPECT_FALSE(t.outOfSpace);
  EXPECT_FALSE(recordReference(t, text8("NEW"), lineText(20)));
  EXPECT_TRUE(t.outOfSpace);
  EXPECT_TRUE(recordReference(t, num8("5"), lineText(20)));
  EXPECT_EQ(t.entries[4], num8("5") + "    10    20");
  EXPECT_EQ(t.entries.size(), static_cast<size_t>(kMaxEntries));
}

TEST(Entries, AFullEntryInAFullTableLosesTheReference) {
  ReferenceTable t;
  for (int n = 1; n <= 40; ++n) recordReference(t, text8("A"), lineText(n));
  for (int i = 1; i < kMaxEntries; ++i) recordReference(t, num8(std::to_string(i)), lineText(1));
  ASSERT_EQ(t.entries.size(), static_cast<size_t>(kMaxEntries));
  EXPECT_FALSE(recordReference(t, text8("A"), lineText(41)));
  EXPECT_EQ(t.entries[0].size(), 248u);
}

// The table as a scan of every entry in order would build it.
std::vector<std::string> naiveTable(const std::vector<std::pair<std::string, std::string>>& refs) {
  std::vector<std::string> entries;
  for (const auto& [key, text] : refs) {
    bool done = false;
    for (std::string& e : entries) {
      if (e.compare(0, 8, key) == 0 && e.size() <= 246) {
        e += text;
        done = true;
        break;
      }
    }
    if (!done && entries.size() < static_cast<size_t>(kMaxEntries)) entries.push_back(key + text);
  }
  return entries;
}

TEST(Entries, TheKeyIndexGivesTheSameTableAsAScanOfAllEntries) {
  std::mt19937 gen(7);
  std::vector<std::pair<std::string, std::string>> refs;
  for (int i = 0; i < 30000; ++i) {
    const int word = static_cast<int>(gen() % 2500);
    refs.emplace_back(num8(std::to_string(word % 97 == 0 ? 1 : word)), lineText(i / 8 + 1));
  }
  ReferenceTable t;
  for (const auto& [key, text] : refs) recordReference(t, key, text);
  EXPECT_EQ(t.entries, naiveTable(refs));
  EXPECT_TRUE(t.outOfSpace);
}

}  // namespace
}  // namespace xref
