// The UTF-8 decoder: whole characters, the start of one still to come, and every kind of byte
// sequence that is no character; the encoder as its inverse.
#include "host/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

TEST(Utf8, DecodesWholeCharactersAndTellsIncompleteFromInvalid) {
  struct {
    std::string text;
    Utf8Found found;
    std::size_t length;
    char32_t code;
  } cases[] = {
      {"A", Utf8Found::Character, 1, U'A'},
      {"\xc3\xa9x", Utf8Found::Character, 2, 0xE9},
      {"\xe2\x82\xac", Utf8Found::Character, 3, 0x20AC},
      {"\xf0\x9f\x98\x80", Utf8Found::Character, 4, 0x1F600},
      {"\xc2\x9b", Utf8Found::Character, 2, 0x9B},
      {"\xe2\x82", Utf8Found::Incomplete, 0, 0},
      {"\xf0", Utf8Found::Incomplete, 0, 0},
      {"\x80", Utf8Found::Invalid, 1, 0},      // a stray continuation byte
      {"\xc0\xaf", Utf8Found::Invalid, 1, 0},  // a lead byte no sequence starts with
      {"\xf5\x80\x80\x80", Utf8Found::Invalid, 1, 0},
      {"\xe2\x82X", Utf8Found::Invalid, 2, 0},         // broken off by X
      {"\xe0\x83\xa9", Utf8Found::Invalid, 3, 0},      // an overlong form of U+00E9
      {"\xed\xa0\x80", Utf8Found::Invalid, 3, 0},      // a surrogate
      {"\xf4\x90\x80\x80", Utf8Found::Invalid, 4, 0},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    const Utf8Decoded d = decodeUtf8(c.text);
    EXPECT_EQ(d.found, c.found) << c.text;
    EXPECT_EQ(d.length, c.length) << c.text;
    EXPECT_EQ(d.code, c.code) << c.text;
  }
}

TEST(Utf8, EncodeIsTheInverseOfDecode) {
  for (char32_t code : {U'A', char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                        char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    const std::string text = encodeUtf8(code);
    const Utf8Decoded d = decodeUtf8(text);
    EXPECT_EQ(d.found, Utf8Found::Character) << int(code);
    EXPECT_EQ(d.length, text.size()) << int(code);
    EXPECT_EQ(d.code, code);
  }
}

}  // namespace
}  // namespace host
