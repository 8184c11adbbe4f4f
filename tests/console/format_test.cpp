// Number to text, number from text, whole-number rounding and formatted printing.
#include "console/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"

namespace console {
namespace {

// ---------------------------------------------------------------------------------------------
// numberText / numericItem
// ---------------------------------------------------------------------------------------------

struct TextCase {
  float value;
  const char* text;
};

TEST(NumberText, ShortestFormWithSevenDigits) {
  const TextCase cases[] = {
      {5, " 5"},
      {-5, "-5"},
      {0, " 0"},
      {-0.0f, " 0"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {66, " 66"},
      {0.1f, " .1"},
      {0.25f, " .25"},
      {123.4567f, " 123.4567"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {100, " 100"},
      {362496, " 362496"},
      {1234567, " 1234567"},
      {9999999, " 9999999"},
      {1234567.5f, " 1234568"},  // 7 significant digits, the half rounds up
      {-1234.5f, "-1234.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, ExponentFormForLargeAndSmallValues) {
  const TextCase cases[] = {
      {1e7f, " 1E+07"},
      {10000000, " 1E+07"},
      {12345678, " 1.234568E+07"},
      {-12345678, "-1.234568E+07"},
      {16777216, " 1.677722E+07"},
      {1e20f, " 1E+20"},
      {3.4e38f, " 3.4E+38"},
      {0.01f, " .01"},
      {0.0123f, " .0123"},
      {0.001f, " 1E-03"},
      {0.00125f, " 1.25E-03"},
      {-0.001f, "-1E-03"},
      {1e-10f, " 1E-10"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, RoundingToSevenDigitsCanReachTheExponentForm) {
  EXPECT_EQ(numberText(9999999.6f), " 1E+07");   // the float is 10000000 already
  EXPECT_EQ(numberText(19999999.0f), " 2E+07");  // the float is 20000000
  EXPECT_EQ(numberText(9999999.5f), " 1E+07");
  EXPECT_EQ(numberText(1234566.5f), " 1234567");  // a half in the eighth digit rounds up
}

TEST(NumberText, NumericItemHasOneTrailingBlank) {
  EXPECT_EQ(numericItem(5), " 5 ");
  EXPECT_EQ(numericItem(-5), "-5 ");
  EXPECT_EQ(numericItem(0.5f), " .5 ");
}

// The channels' way of writing the item into a room of their own gives the same text: whole
// numbers up to and past 10^7, zeros of both signs, fractions, the exponent forms at their
// longest, no number and the infinities.
TEST(NumberText, NumericItemIntoARoomIsTheSame) {
  const float values[] = {0.0f,        -0.0f,         1,        -1,          3299,     9999999,
                          -9999999,    1e7f,          -1e7f,    12345678,    0.5f,     -2.5f,
                          1.234568e7f, -1.234568e-7f, 1e-3f,    3.4e38f,     -3.4e38f, INFINITY,
                          -INFINITY,   NAN,           16777216, 0.01234567f, 65535.5f};
  for (const float v : values) {
    char room[kNumericItemRoom];
    EXPECT_EQ(std::string(room, numericItemInto(room, v)), numericItem(v)) << v;
  }
}

// ---------------------------------------------------------------------------------------------
// wholeNumber
// ---------------------------------------------------------------------------------------------

// The rounding the programs use in place of the C library's round gives what round gives:
// halves, the doubles on either side of them, large and tiny values, zeros, no number.
TEST(WholeNumber, RoundingIsTheCLibrarys) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.4,
                                -0.4,
                                0.5,
                                -0.5,
                                1.5,
                                -1.5,
                                2.5,
                                -2.5,
                                0.49999999999999994,
                                -0.49999999999999994,
                                4503599627370495.5,
                                -4503599627370495.5,
                                4503599627370496.0,
                                9007199254740993.0,
                                1e300,
                                -1e300,
                                1e-300,
                                -1e-300,
                                HUGE_VAL,
                                -HUGE_VAL};
  for (double whole = -5; whole <= 5; whole += 1) {
    for (double step : {0.5, 0.25, 0.75}) {
      const double v = whole + step;
      values.push_back(v);
      values.push_back(std::nextafter(v, HUGE_VAL));
      values.push_back(std::nextafter(v, -HUGE_VAL));
    }
  }
  uint64_t bits = 0x9E3779B97F4A7C15ULL;  // and doubles of every size, from their bits
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    values.push_back(static_cast<double>(static_cast<int64_t>(bits >> 20)) / 1024.0);
  }
  for (double v : values) {
    const double mine = roundHalfAway(v);
    const double theirs = std::round(v);
    if (std::isnan(v)) {
      EXPECT_TRUE(std::isnan(mine));
      continue;
    }
    EXPECT_EQ(mine, theirs) << v;
    EXPECT_EQ(std::signbit(mine), std::signbit(theirs)) << v;
  }
  EXPECT_TRUE(std::isnan(roundHalfAway(std::nan(""))));
}

TEST(WholeNumber, HalvesGoAwayFromZero) {
  const std::pair<double, long> cases[] = {
      {2.5, 3}, {-2.5, -3}, {0.5, 1}, {-0.5, -1}, {1.49, 1},  {-1.49, -1},
      {1.5, 2}, {3.5, 4},   {0, 0},   {7, 7},     {39.5, 40}, {-0.4, 0},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(wholeNumber(v), want) << v;
}

// ---------------------------------------------------------------------------------------------
// numberFromText
// ---------------------------------------------------------------------------------------------

struct ReadCase {
  const char* text;
  float value;
};

TEST(NumberFromText, DecimalGrammar) {
  const ReadCase cases[] = {
      {"5", 5},           {"  42", 42},    {"-7", -7},
      {"+7", 7},          {"3.25", 3.25f}, {".5", 0.5f},
      {"5.", 5},          {"1.2.3", 1.2f},  // one decimal point only
      {"12 34", 12},                        // a blank after the number has started ends it
      {"12abc", 12},      {"1E3", 1000},   {"1e3", 1000},
      {"2.5E-2", 0.025f}, {"1D2", 100},    {"1d+2", 100},
      {"1E", 1},                      // an exponent letter without digits is not part of the number
      {"1E+", 1},         {"7%", 7},  // type signs end the number
      {"7.5#", 7.5f},     {"7!3", 7},      {"", 0},
      {"   ", 0},         {"abc", 0},      {"-", 0},
      {".", 0},           {"E5", 0},       {"362496 bytes free", 362496},
      {"0.1", 0.1f},
  };
  for (const auto& c : cases) EXPECT_EQ(numberFromText(c.text), c.value) << c.text;
}

TEST(NumberFromText, SixteenBitConstants) {
  const ReadCase cases[] = {
      {"&H10", 16},       {"&hff", 255},  {"&HFFFF", -1}, {"&H7FFF", 32767},
      {"&H8000", -32768}, {"&O17", 15},   {"&o777", 511}, {"&17", 15},
      {"&177777", -1},    {"&H", 0},      {"&HG", 0},     {"&8", 0},
      {"&H1F ", 31},      {"-&H10", -16}, {" &H10", 16},  {"&O8", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(numberFromText(c.text), c.value) << c.text;
}

TEST(NumberFromText, OverflowBeyondTheRange) {
  for (const char* t : {"1E39", "-1E39", "&H10000", "&200000", "1D99999"}) {
    EXPECT_THROW(
        {
          try {
            numberFromText(t);
          } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), "Overflow");
            throw;
          }
        },
        Failure)
        << t;
  }
}

TEST(NumberFromText, RoundsToSinglePrecision) {
  EXPECT_EQ(numberFromText("16777217"), 16777216.0f);
  EXPECT_EQ(numberFromText("1E-50"), 0.0f);  // underflow reads as 0 or a tiny value, no failure
}

TEST(NumberFromTextExact, KeepsTheDigitsOfLargeCounts) {
  EXPECT_EQ(numberFromTextExact("16777217"), 16777217.0);
  EXPECT_EQ(numberFromTextExact("  123456789 bytes"), 123456789.0);
  EXPECT_EQ(numberFromTextExact("1E39"), 1e39);
  EXPECT_EQ(numberFromTextExact("&HFFFF"), -1.0);
  EXPECT_EQ(numberFromTextExact("x"), 0.0);
  EXPECT_THROW(numberFromTextExact("1E400"), Failure);
}

// Whole numbers of blanks and digits (what a listing holds) are read on a short road; longer
// digit strings, and digits followed by anything but a blank, take the full reading. Either
// way the value is the decimal number rounded once.
TEST(NumberFromText, LongDigitStringsRoundOnce) {
  const char* const digits[] = {"999999999999999",           // 15 digits
                                "1000000000000001",          // 16
                                "123456789012345678901234",  // 24
                                "00000000000000000000000000000000000012"};
  for (const char* d : digits) {
    EXPECT_EQ(numberFromText(d), std::strtof(d, nullptr)) << d;
    EXPECT_EQ(numberFromTextExact(std::string("  ") + d + " bytes"), std::strtod(d, nullptr)) << d;
  }
  EXPECT_EQ(numberFromText("  4608 bytes free"), 4608.0f);
  EXPECT_EQ(numberFromText("12.5"), 12.5f);
  EXPECT_EQ(numberFromText("12E2"), 1200.0f);
  EXPECT_EQ(numberFromText("7%"), 7.0f);
}

// ---------------------------------------------------------------------------------------------
// formatUsing
// ---------------------------------------------------------------------------------------------

// The items as the print channels pass them (texts only looked at).
std::vector<UsingArg> argsOf(const std::vector<UsingItem>& items) {
  std::vector<UsingArg> args;
  for (const UsingItem& item : items) {
    if (const double* v = std::get_if<double>(&item)) {
      args.emplace_back(*v);
    } else {
      args.emplace_back(std::get<std::string>(item));
    }
  }
  return args;
}

// What formatUsing gives, checked against the channels' way of formatting into a room of its
// own: the same text, unless that way leaves a number of 10^15 or more to formatUsing.
std::string using_(std::string_view tmpl, std::vector<UsingItem> items) {
  const std::string text = formatUsing(tmpl, items);
  const std::vector<UsingArg> args = argsOf(items);
  char room[512];
  const size_t n = formatUsingInto(room, sizeof room, tmpl, args);
  if (n != kNoRoom) {
    EXPECT_EQ(std::string(room, n), text) << tmpl;
  } else {
    EXPECT_TRUE(text.find('E') != std::string::npos) << tmpl << ": left to formatUsing";
  }
  // and through the template taken apart beforehand, as a print statement keeps it
  const UsingFormat kept(tmpl);
  EXPECT_EQ(formatUsingInto(room, sizeof room, kept, args), n) << tmpl;
  if (n != kNoRoom) {
    EXPECT_EQ(std::string(room, n), text) << tmpl;
  }
  std::string appended = "<";
  appendUsing(appended, kept, args);
  EXPECT_EQ(appended, "<" + text) << tmpl;
  return text;
}

TEST(FormatUsing, WorkedExamples) {
  EXPECT_EQ(using_("Disk ## has ###### bytes free ", {3.0f, 4608.0f}),
            "Disk  3 has   4608 bytes free ");
  EXPECT_EQ(using_("\\        \\Rec:###", {std::string("ABCDEFGHIJKL"), 7.0f}),
            "ABCDEFGHIJRec:  7");
  EXPECT_EQ(using_("#### ", {1.0f, 2.0f}), "   1    2 ");
  EXPECT_EQ(using_(" ## ## ##", {12.0f, 3.0f, 5.0f}), " 12  3  5");
}

struct UsingCase {
  const char* tmpl;
  float value;
  const char* text;
};

TEST(FormatUsing, NumberRuns) {
  const UsingCase cases[] = {
      {"###", 5, "  5"},
      {"###", 2.5f, "  3"},  // halves away from zero
      {"###", -2.5f, " -3"},
      {"###", 2.49f, "  2"},
      {"###", 999, "999"},
      {"###", 999.5f, "%1000"},  // rounding makes it too wide
      {"###", -612, "%-612"},    // the minus sign takes a position
      {"###", -61, "-61"},
      {"#", 12, "%12"},
      {"##", 0, " 0"},
      {"##", -0.4f, " 0"},
      {"######", 362496, "362496"},
      {"########", 16777216, "16777216"},
      {"[###]", 42, "[ 42]"},
      {"#.#", 3, "3."},  // only "#" runs are fields: "." is literal, the run after it waits
  };
  for (const auto& c : cases) EXPECT_EQ(using_(c.tmpl, {c.value}), c.text) << c.tmpl << c.value;
}

// Counts given as integers (record, disk and entry numbers) are written as the same numbers
// given in double precision: fitting, too wide, negative, at the ends of their types.
TEST(FormatUsing, WholeItemsAsTheirDoubles) {
  const char* templates[] = {"###", "#", "######", "[###]", "Rec:#### =", "##########"};
  const int32_t values[] = {0,     5,     999,    1000,      -61,       -612,       123456,
                            -9999, 32767, -32768, INT32_MAX, INT32_MIN, 1000000000, -999999999};
  char room[128];
  for (const char* tmpl : templates) {
    for (int32_t v : values) {
      const UsingArg whole[] = {v, int16_t{7}, v};
      const size_t n = formatUsingInto(room, sizeof room, tmpl, whole);
      ASSERT_NE(n, kNoRoom) << tmpl << " " << v;
      EXPECT_EQ(std::string(room, n), using_(tmpl, {double(v), 7.0, double(v)}))
          << tmpl << " " << v;
    }
  }
}

TEST(FormatUsing, DoubleItemsKeepExactByteCounts) {
  EXPECT_EQ(using_("##########", {123456789.0}), " 123456789");
  EXPECT_EQ(using_("###", {123456789.0}), "%123456789");
  EXPECT_EQ(using_("###", {1e20}), "%1E+20");
}

TEST(FormatUsing, StringFields) {
  EXPECT_EQ(using_("\\\\", {std::string("ABC")}), "AB");
  EXPECT_EQ(using_("\\  \\", {std::string("AB")}), "AB  ");
  EXPECT_EQ(using_("\\  \\", {std::string("ABCD")}), "ABCD");
  EXPECT_EQ(using_("<\\ \\>", {std::string("")}), "<   >");
  EXPECT_EQ(using_("\\ab\\ \\\\", {std::string("XY")}), "\\abXY \\");  // lone "\" are literal
}

TEST(FormatUsing, TemplateRestartsAndStopsAtTheNextField) {
  EXPECT_EQ(using_("A## B## C", {1.0f}), "A 1 B");
  EXPECT_EQ(using_("A## B## C", {1.0f, 2.0f, 3.0f}), "A 1 B 2 CA 3 B");
  EXPECT_EQ(using_("x##", {1.0f, 2.0f}), "x 1x 2");
  EXPECT_EQ(using_("##", {}), "");
  EXPECT_EQ(using_("ab ##", {}), "ab ");
  EXPECT_EQ(using_("no fields", {}), "no fields");
}

TEST(FormatUsing, Failures) {
  auto message = [](std::string_view tmpl, std::vector<UsingItem> items) {
    // the channels' way fails the same way
    const std::vector<UsingArg> args = argsOf(items);
    char room[512];
    std::string into = "no failure";
    try {
      formatUsingInto(room, sizeof room, tmpl, args);
    } catch (const Failure& f) {
      into = f.what();
    }
    try {
      formatUsing(tmpl, items);
    } catch (const Failure& f) {
      EXPECT_EQ(into, f.what()) << tmpl;
      return std::string(f.what());
    }
    return std::string("no failure");
  };
  EXPECT_EQ(message("no fields", {1.0f}), "Illegal function call");
  EXPECT_EQ(message("", {std::string("a")}), "Illegal function call");
  EXPECT_EQ(message("\\a\\", {std::string("a")}), "Illegal function call");
  EXPECT_EQ(message("###", {std::string("a")}), "Type mismatch");
  EXPECT_EQ(message("\\ \\", {1.0f}), "Type mismatch");
  EXPECT_EQ(message("## \\ \\", {1.0f, 2.0f}), "Type mismatch");
}

// Templates are taken apart once and kept: a template whose text changes in place, or another
// one at the same place, is read as the text it now holds.
TEST(FormatUsing, ATemplateIsReadAsItStandsEachTime) {
  std::string tmpl = "Rec:####";
  std::string out;
  const UsingArg twelve[] = {12.0};
  appendUsing(out, tmpl, twelve);
  tmpl.replace(0, 8, "\\      \\");  // the same room, a string field now
  const UsingArg label[] = {"LABEL"};
  appendUsing(out, tmpl, label);
  tmpl.replace(0, 8, "N:######");
  const UsingArg big[] = {123456.0};
  appendUsing(out, tmpl, big);
  EXPECT_EQ(out, "Rec:  12LABEL   N:123456");
  // the parsed form of a template seen before gives what a first reading gives
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(using_("Disk ## has ###### bytes free ", {3.0f, 4608.0f}),
              "Disk  3 has   4608 bytes free ");
  }
  // a failure leaves out as it was
  std::string kept = "kept";
  const UsingArg numbers[] = {1.0, 2.0};
  EXPECT_THROW(appendUsing(kept, "## \\ \\", numbers), Failure);
  EXPECT_EQ(kept, "kept");
}

// Templates of the same length 16 KB apart share their place in the kept forms: used by turns,
// two, then three of them, each still prints as its own text says.
TEST(FormatUsing, TemplatesSharingAPlaceEachKeepTheirForm) {
  std::vector<char> room(3 * 16384 + 16, ' ');
  const std::string texts[] = {"A:#### ", "\\    \\ ", "N=## ;"};
  const std::string wanted[] = {"A:  12 ", "ABCDEF ", "N=12 ;"};
  std::string_view tmpl[3];
  for (int i = 0; i < 3; ++i) {
    char* at = room.data() + 16384 * i;
    texts[i].copy(at, texts[i].size());
    tmpl[i] = std::string_view(at, texts[i].size());
  }
  const UsingArg number[] = {12.0};
  const UsingArg label[] = {"ABCDEFGH"};
  for (int kinds : {2, 3}) {
    for (int turn = 0; turn < 3 * kinds; ++turn) {
      const int i = turn % kinds;
      std::string out;
      appendUsing(out, tmpl[i], i == 1 ? std::span<const UsingArg>(label) : number);
      EXPECT_EQ(out, wanted[i]) << kinds << " templates, turn " << turn;
    }
  }
}

// Formatting into a room of its own says when the text does not fit (the room holds it and
// kUsingSlack bytes more), and leaves the numbers written in their exponent form (10^15 or more,
// rounded) to formatUsing.
TEST(FormatUsing, IntoARoomTellsWhatItCannotWrite) {
  const UsingArg label[] = {"ABCDEFGHIJKL"};
  char room[64];
  const size_t slack = kUsingSlack;
  EXPECT_EQ(formatUsingInto(room, 13 + slack, "\\        \\Rec:", label), kNoRoom);  // 14
  EXPECT_EQ(formatUsingInto(room, 14 + slack, "\\        \\Rec:", label), 14u);
  EXPECT_EQ(std::string(room, 14), "ABCDEFGHIJRec:");
  const UsingArg wide[] = {123456.0};
  EXPECT_EQ(formatUsingInto(room, 6 + slack, "#", wide), kNoRoom);  // "%123456" is 7 bytes
  EXPECT_EQ(formatUsingInto(room, 7 + slack, "#", wide), 7u);
  EXPECT_EQ(std::string(room, 7), "%123456");
  EXPECT_EQ(formatUsingInto(room, slack - 1, "", {}), kNoRoom);
  for (double v : {1e15, -1e15, 999999999999999.6, 1e20, std::nan("")}) {
    const UsingArg big[] = {v};
    EXPECT_EQ(formatUsingInto(room, sizeof room, "###", big), kNoRoom) << v;
  }
  const UsingArg justBelow[] = {999999999999999.0};
  EXPECT_EQ(formatUsingInto(room, sizeof room, "###", justBelow), 16u);
  EXPECT_EQ(std::string(room, 16), "%999999999999999");
  // long literals, fields and runs, past 16 bytes each
  const UsingArg items[] = {"A text longer than its field", 1234567.0, "short"};
  EXPECT_EQ(formatUsingInto(room, sizeof room,
                            "Twenty literal bytes\\                \\"
                            "##################\\                  \\",
                            items),
            kNoRoom);
  char wide_room[256];
  const size_t n = formatUsingInto(wide_room, sizeof wide_room,
                                   "Twenty literal bytes\\                \\"
                                   "##################\\                  \\",
                                   items);
  ASSERT_NE(n, kNoRoom);
  EXPECT_EQ(std::string(wide_room, n),
            "Twenty literal bytesA text longer than           1234567short               ");
}

}  // namespace
}  // namespace console
