// The code-page-437 glyph table and its reverse lookup.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string_view>

namespace console {
namespace {

TEST(Cp437, GlyphsOfTheCodesTheProgramsUse) {
  EXPECT_EQ(cp437Glyph(4), "\xe2\x99\xa6");    // U+2666 diamond
  EXPECT_EQ(cp437Glyph(219), "\xe2\x96\x88");  // U+2588 full block
  EXPECT_EQ(cp437Glyph(127), "\xe2\x8c\x82");  // U+2302 house
  EXPECT_EQ(cp437Glyph(1), "\xe2\x98\xba");    // U+263A smiley
  EXPECT_EQ(cp437Glyph(31), "\xe2\x96\xbc");   // U+25BC down triangle
  EXPECT_EQ(cp437Glyph(130), "\xc3\xa9");      // e acute
  EXPECT_EQ(cp437Glyph(196), "\xe2\x94\x80");  // box light horizontal
  EXPECT_EQ(cp437Glyph(0), " ");
  EXPECT_EQ(cp437Glyph(32), " ");
  EXPECT_EQ(cp437Glyph(255), " ");
  EXPECT_EQ(cp437Glyph('A'), "A");
}

TEST(Cp437, NoGlyphIsAControlByte) {
  for (int ch = 0; ch < 256; ++ch) {
    std::string_view g = cp437Glyph(static_cast<uint8_t>(ch));
    ASSERT_FALSE(g.empty()) << ch;
    for (unsigned char b : g) {
      EXPECT_FALSE(b < 0x20 || b == 0x7F) << "code " << ch;
    }
  }
}

TEST(Cp437, ReverseLookupOfTheUpperHalf) {
  EXPECT_EQ(cp437FromUnicode(0x00C7), 128);
  EXPECT_EQ(cp437FromUnicode(0x2588), 219);
  EXPECT_EQ(cp437FromUnicode(0x25A0), 254);
  EXPECT_EQ(cp437FromUnicode(0x00A0), 255);
  EXPECT_EQ(cp437FromUnicode('A'), -1);
  EXPECT_EQ(cp437FromUnicode(0x2666), -1);  // the diamond glyph stands for a control code
  EXPECT_EQ(cp437FromUnicode(0x20AC), -1);
}

}  // namespace
}  // namespace console
