// Text escaped for a terminal: control characters (C0, DEL, C1) and bytes that are not UTF-8
// as \xHH, a backslash doubled, every other character as it is.
#include "host/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

TEST(EscapedForTerminal, ControlsC1AndBrokenUtf8AreEscapedEveryOtherCharacterStays) {
  struct {
    std::string raw, shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"a\x1b]0;owned\x07z", "a\\x1b]0;owned\\x07z"},  // a terminal title sequence
      {"tab\there\nnew", "tab\\x09here\\x0anew"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 \\xc2\\x9b2J"},  // CSI as a C1 character in UTF-8
      {"c1 first \xc2\x80 last \xc2\x9f, then \xc2\xa0",
       "c1 first \\xc2\\x80 last \\xc2\\x9f, then \xc2\xa0"},
      {"raw \x9b"
       "2J",
       "raw \\x9b2J"},  // CSI as a lone byte
      {"latin1 caf\xe9", "latin1 caf\\xe9"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},
      {"broken \xe2\x82X", "broken \\xe2\\x82X"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"overlong3 \xe0\x80\xaf", "overlong3 \\xe0\\x80\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
      {"back\\slash", "back\\\\slash"},
      {"A:\\LIST.TEM", "A:\\\\LIST.TEM"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapedForTerminal(c.raw), c.shown) << c.shown;
}

TEST(EscapedForTerminal, NoByteOfTheResultIsAControlByte) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (unsigned char c : escapedForTerminal(every)) {
    EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
  }
}

}  // namespace
}  // namespace host
