// The key decoder: bytes a terminal sends in, PC keys out; the Esc timeout; split sequences.
#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

using Keys = std::vector<std::string>;

std::string ext(int code) {
  return extendedKey(code);
}

// Every key decoded from bytes fed at once, the input then ended.
Keys decodeWhole(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes, 0);
  d.finish();
  Keys keys;
  while (d.hasKey()) keys.push_back(d.take());
  return keys;
}

// The same bytes fed one at a time, 1 ms apart (well inside the Esc timeout).
Keys decodeByteByByte(std::string_view bytes) {
  KeyDecoder d;
  long t = 0;
  for (char c : bytes) d.feed(std::string_view(&c, 1), t++);
  d.finish();
  Keys keys;
  while (d.hasKey()) keys.push_back(d.take());
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
};

// Written from the PC scan-code table: F1-F10 59-68, Shift 84-93, Ctrl 94-103, Alt 104-113,
// F11/F12 133/134, Home 71, Up 72, PgUp 73, Left 75, Right 77, End 79, Down 80, PgDn 81,
// Ins 82, Del 83.
const Case kCases[] = {
    // plain bytes
    {"letters", "aZ", {"a", "Z"}},
    {"digits and blank", "1 9", {"1", " ", "9"}},
    {"backspace 127", "\x7f", {"\x08"}},
    {"backspace 8", "\x08", {"\x08"}},
    {"enter CR", "\r", {"\r"}},
    {"enter LF", "\n", {"\r"}},
    {"CR LF is one enter", "\r\n", {"\r"}},
    {"two LF are two enters", "\n\n", {"\r", "\r"}},
    {"CR CR are two enters", "\r\r", {"\r", "\r"}},
    {"tab", "\t", {"\t"}},
    {"ctrl+c", "\x03", {"\x03"}},
    {"ctrl+z", "\x1a", {"\x1a"}},
    {"ctrl+a", "\x01", {"\x01"}},
    {"ctrl+@ is 0 3", std::string(1, '\0'), {ext(scan::kCtrlAt)}},
    // function keys, xterm and VT220
    {"F1 SS3", "\x1bOP", {ext(scan::kF1)}},
    {"F2 SS3", "\x1bOQ", {ext(scan::kF1 + 1)}},
    {"F3 SS3", "\x1bOR", {ext(scan::kF1 + 2)}},
    {"F4 SS3", "\x1bOS", {ext(scan::kF1 + 3)}},
    {"F1 tilde", "\x1b[11~", {ext(scan::kF1)}},
    {"F4 tilde", "\x1b[14~", {ext(scan::kF1 + 3)}},
    {"F5", "\x1b[15~", {ext(scan::kF1 + 4)}},
    {"F6", "\x1b[17~", {ext(scan::kF1 + 5)}},
    {"F7", "\x1b[18~", {ext(scan::kF1 + 6)}},
    {"F8", "\x1b[19~", {ext(scan::kF1 + 7)}},
    {"F9", "\x1b[20~", {ext(scan::kF1 + 8)}},
    {"F10", "\x1b[21~", {ext(scan::kF1 + 9)}},
    {"F11", "\x1b[23~", {ext(scan::kF11)}},
    {"F12", "\x1b[24~", {ext(scan::kF12)}},
    {"Shift+F1 xterm", "\x1b[1;2P", {ext(scan::kShiftF1)}},
    {"Shift+F4 xterm", "\x1b[1;2S", {ext(scan::kShiftF1 + 3)}},
    {"Shift+F5 xterm", "\x1b[15;2~", {ext(scan::kShiftF1 + 4)}},
    {"Shift+F10 xterm", "\x1b[21;2~", {ext(scan::kShiftF1 + 9)}},
    {"Ctrl+F1 xterm", "\x1b[1;5P", {ext(scan::kCtrlF1)}},
    {"Ctrl+F10 xterm", "\x1b[21;5~", {ext(scan::kCtrlF1 + 9)}},
    {"Alt+F1 xterm", "\x1b[1;3P", {ext(scan::kAltF1)}},
    {"Alt+F10 xterm", "\x1b[21;3~", {ext(scan::kAltF1 + 9)}},
    {"Ctrl+Shift+F1 reads as Ctrl+F1", "\x1b[1;6P", {ext(scan::kCtrlF1)}},
    {"Alt+Ctrl+F2 reads as Alt+F2", "\x1b[1;7Q", {ext(scan::kAltF1 + 1)}},
    {"Shift+F1 SS3 with modifier", "\x1bO2P", {ext(scan::kShiftF1)}},
    {"Shift+F11", "\x1b[23;2~", {ext(scan::kShiftF11)}},
    {"Ctrl+F12", "\x1b[24;5~", {ext(scan::kCtrlF12)}},
    // Linux console
    {"linux F1", "\x1b[[A", {ext(scan::kF1)}},
    {"linux F5", "\x1b[[E", {ext(scan::kF1 + 4)}},
    // rxvt shifted function keys (23 and 24 read as xterm's F11 and F12)
    {"rxvt Shift+F3", "\x1b[25~", {ext(scan::kShiftF1 + 2)}},
    {"rxvt Shift+F4", "\x1b[26~", {ext(scan::kShiftF1 + 3)}},
    {"rxvt Shift+F5", "\x1b[28~", {ext(scan::kShiftF1 + 4)}},
    {"rxvt Shift+F10", "\x1b[34~", {ext(scan::kShiftF1 + 9)}},
    {"rxvt 23 is F11", "\x1b[23~", {ext(scan::kF11)}},
    {"rxvt Ctrl+F1", "\x1b[11^", {ext(scan::kCtrlF1)}},
    {"rxvt Shift+F5 dollar", "\x1b[15$", {ext(scan::kShiftF1 + 4)}},
    // cursor and editing keys
    {"up", "\x1b[A", {ext(scan::kUp)}},
    {"down", "\x1b[B", {ext(scan::kDown)}},
    {"right", "\x1b[C", {ext(scan::kRight)}},
    {"left", "\x1b[D", {ext(scan::kLeft)}},
    {"up SS3", "\x1bOA", {ext(scan::kUp)}},
    {"left SS3", "\x1bOD", {ext(scan::kLeft)}},
    {"home CSI H", "\x1b[H", {ext(scan::kHome)}},
    {"end CSI F", "\x1b[F", {ext(scan::kEnd)}},
    {"home SS3", "\x1bOH", {ext(scan::kHome)}},
    {"end SS3", "\x1bOF", {ext(scan::kEnd)}},
    {"home 1~", "\x1b[1~", {ext(scan::kHome)}},
    {"end 4~", "\x1b[4~", {ext(scan::kEnd)}},
    {"home 7~ rxvt", "\x1b[7~", {ext(scan::kHome)}},
    {"end 8~ rxvt", "\x1b[8~", {ext(scan::kEnd)}},
    {"ins", "\x1b[2~", {ext(scan::kIns)}},
    {"del", "\x1b[3~", {ext(scan::kDel)}},
    {"pgup", "\x1b[5~", {ext(scan::kPgUp)}},
    {"pgdn", "\x1b[6~", {ext(scan::kPgDn)}},
    {"shift+up is up", "\x1b[1;2A", {ext(scan::kUp)}},
    {"ctrl+left", "\x1b[1;5D", {ext(scan::kCtrlLeft)}},
    {"ctrl+right", "\x1b[1;5C", {ext(scan::kCtrlRight)}},
    {"ctrl+home", "\x1b[1;5H", {ext(scan::kCtrlHome)}},
    {"ctrl+pgdn", "\x1b[6;5~", {ext(scan::kCtrlPgDn)}},
    {"alt+up", "\x1b[1;3A", {ext(scan::kAltUp)}},
    {"shift+tab", "\x1b[Z", {ext(scan::kShiftTab)}},
    // keypad in application mode
    {"keypad enter", "\x1bOM", {"\r"}},
    {"keypad 7", "\x1bOw", {"7"}},
    {"keypad minus", "\x1bOm", {"-"}},
    // unknown sequences go whole, the keys around them stay
    {"unknown CSI letter", "a\x1b[1;5Jb", {"a", "b"}},
    {"unknown tilde number", "a\x1b[99~b", {"a", "b"}},
    {"private CSI", "a\x1b[?1;2cb", {"a", "b"}},
    {"CSI with intermediate", "a\x1b[1 qb", {"a", "b"}},
    {"bracketed paste marker", "\x1b[200~x", {"x"}},
    {"unknown SS3", "\x1bOzq", {"q"}},
    {"unknown linux", "\x1b[[Zq", {"q"}},
    {"CSI broken by a control byte", "\x1b[1;\x03", {"\x03"}},
    {"overlong CSI", "\x1b[" + std::string(40, '1') + "~k", {"k"}},
    // Alt with a key is dropped; Esc Esc is the Esc key and a new start
    {"alt+x dropped", "\x1bxy", {"y"}},
    {"alt+enter dropped", "\x1b\rz", {"z"}},
    {"esc esc up", "\x1b\x1b[A", {"\x1b", ext(scan::kUp)}},
    {"several keys in one read", "\x1b[Aq\x1bOP\r", {ext(scan::kUp), "q", ext(scan::kF1), "\r"}},
    // UTF-8 input
    {"e acute", "\xc3\xa9", {"\x82"}},
    {"full block", "\xe2\x96\x88", {"\xdb"}},
    {"pound", "\xc2\xa3", {"\x9c"}},
    {"greek beta as sharp s", "\xce\xb2", {"\xe1"}},
    {"no-break space", "\xc2\xa0", {"\xff"}},
    {"euro not in the table",
     "a\xe2\x82\xac"
     "b",
     {"a", "b"}},
    {"emoji dropped",
     "\xf0\x9f\x98\x80"
     "c",
     {"c"}},
    {"smiley glyph does not type code 1",
     "\xe2\x98\xba"
     "d",
     {"d"}},
    {"stray continuation byte",
     "\x80"
     "e",
     {"e"}},
    {"broken UTF-8",
     "\xc3"
     "f",
     {"f"}},
};

TEST(KeyDecoder, TableWholeAndSplit) {
  for (const Case& c : kCases) {
    EXPECT_EQ(decodeWhole(c.bytes), c.keys) << c.name << " (whole)";
    EXPECT_EQ(decodeByteByByte(c.bytes), c.keys) << c.name << " (byte by byte)";
  }
}

TEST(KeyDecoder, LoneEscIsEscAfterTheTimeout) {
  KeyDecoder d;
  d.feed("\x1b", 1000);
  EXPECT_FALSE(d.hasKey());
  EXPECT_TRUE(d.holding());
  EXPECT_EQ(d.msUntilExpiry(1000), 40);
  EXPECT_EQ(d.msUntilExpiry(1025), 15);
  d.expire(1039);
  EXPECT_FALSE(d.hasKey());
  d.expire(1040);
  ASSERT_TRUE(d.hasKey());
  EXPECT_EQ(d.take(), "\x1b");
  EXPECT_FALSE(d.holding());
  EXPECT_EQ(d.msUntilExpiry(1040), -1);
}

TEST(KeyDecoder, SequenceSplitInsideTheTimeoutIsOneKey) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  d.expire(30);
  d.feed("[", 35);
  d.expire(70);  // 35 ms after the last byte: still waiting
  d.feed("1;2P", 74);
  EXPECT_EQ(d.take(), ext(scan::kShiftF1));
  EXPECT_FALSE(d.hasKey());
}

TEST(KeyDecoder, EscTimedOutBeforeTheNextByteComes) {
  KeyDecoder d;
  d.feed("\x1b", 0);
  d.feed("[A", 60);  // came too late: Esc, then the plain keys
  EXPECT_EQ(d.take(), "\x1b");
  EXPECT_EQ(d.take(), "[");
  EXPECT_EQ(d.take(), "A");
  EXPECT_FALSE(d.hasKey());
}

TEST(KeyDecoder, IncompleteSequenceTimedOutIsDropped) {
  KeyDecoder d;
  d.feed("\x1b[1;", 0);
  d.expire(100);
  EXPECT_FALSE(d.hasKey());
  EXPECT_FALSE(d.holding());
  d.feed("5A", 101);  // the rest alone is ordinary typing
  EXPECT_EQ(d.take(), "5");
  EXPECT_EQ(d.take(), "A");
}

TEST(KeyDecoder, OverlongSequenceInPiecesLeaksNoKeys) {
  const std::string garbage = "\x1b[" + std::string(300, '1') + "~";
  for (size_t piece : {size_t{10}, size_t{1}, garbage.size()}) {
    KeyDecoder d;
    for (size_t i = 0; i < garbage.size(); i += piece) d.feed(garbage.substr(i, piece), 0);
    d.feed("x", 1);  // the next key after the garbage is read as usual
    EXPECT_EQ(d.take(), "x") << "pieces of " << piece;
    EXPECT_FALSE(d.hasKey()) << "pieces of " << piece;
  }
}

TEST(KeyDecoder, EscAtTheEndOfInput) {
  EXPECT_EQ(decodeWhole("q\x1b"), (Keys{"q", "\x1b"}));
  EXPECT_EQ(decodeWhole("q\x1b["), (Keys{"q"}));
  EXPECT_EQ(decodeWhole("\xe2\x96"), Keys{});
}

TEST(KeyDecoder, LfAfterCrInALaterRead) {
  KeyDecoder d;
  d.feed("\r", 0);
  d.feed("\n", 500);
  d.feed("\n", 501);
  EXPECT_EQ(d.take(), "\r");
  EXPECT_EQ(d.take(), "\r");
  EXPECT_FALSE(d.hasKey());
}

TEST(KeyDecoder, TakeWithNothingDecoded) {
  KeyDecoder d;
  EXPECT_EQ(d.take(), "");
  d.feed("\x1b[", 0);
  EXPECT_EQ(d.take(), "");
}

TEST(KeyName, Names) {
  EXPECT_EQ(keyName(ext(scan::kF1)), "extended 0 59 F1");
  EXPECT_EQ(keyName(ext(scan::kShiftF1)), "extended 0 84 Shift+F1");
  EXPECT_EQ(keyName(ext(scan::kAltF1 + 9)), "extended 0 113 Alt+F10");
  EXPECT_EQ(keyName(ext(scan::kF12)), "extended 0 134 F12");
  EXPECT_EQ(keyName(ext(scan::kCtrlLeft)), "extended 0 115 Ctrl+Left");
  EXPECT_EQ(keyName(ext(scan::kDel)), "extended 0 83 Del");
  EXPECT_EQ(keyName("\x1b"), "Esc");
  EXPECT_EQ(keyName("\r"), "Enter");
  EXPECT_EQ(keyName("\x03"), "Ctrl+C");
  EXPECT_EQ(keyName("q"), "'q'");
  EXPECT_EQ(keyName("\xdb"), "code 219 \xe2\x96\x88");
}

}  // namespace
}  // namespace console
