// The renderer replayed into a model terminal: an update from one screen to the next must leave
// the window exactly as a full redraw of the next screen does, in every colour mode and window
// size, and send nothing when nothing changed.
#include "console/render.h"

#include <gtest/gtest.h>

#include <random>

#include "console/charset.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "tests/support/model_terminal.h"

namespace console {
namespace {

using test_support::ModelTerminal;

// A screen of random cells, cursor and border.
Screen randomScreen(std::mt19937& gen) {
  Screen s;
  for (Cell& c : s.cells) {
    c = Cell{static_cast<uint8_t>(gen() % 256), static_cast<uint8_t>(gen() % 32),
             static_cast<uint8_t>(gen() % 8)};
  }
  s.row = 1 + static_cast<int>(gen() % kRows);
  s.col = 1 + static_cast<int>(gen() % (kCols + 1));
  s.border = static_cast<int>(gen() % 16);
  s.cursorVisible = gen() % 2 == 0;
  return s;
}

// from with a few cells, the cursor and maybe the border changed.
Screen changed(Screen s, std::mt19937& gen) {
  const int changes = static_cast<int>(gen() % 40);
  for (int i = 0; i < changes; ++i) {
    Cell& c = s.cells[gen() % s.cells.size()];
    c.ch = static_cast<uint8_t>(gen() % 256);
    if (gen() % 2) c.fg = static_cast<uint8_t>(gen() % 32);
    if (gen() % 3 == 0) c.bg = static_cast<uint8_t>(gen() % 8);
  }
  if (gen() % 4 == 0) s.border = static_cast<int>(gen() % 16);
  if (gen() % 2) s.row = 1 + static_cast<int>(gen() % kRows);
  if (gen() % 2) s.col = 1 + static_cast<int>(gen() % (kCols + 1));
  if (gen() % 5 == 0) s.cursorVisible = !s.cursorVisible;
  return s;
}

// The window after replaying bytes into a fresh model terminal of target's size.
ModelTerminal replay(const RenderTarget& target, const std::vector<std::string>& frames) {
  ModelTerminal term(target.winRows, target.winCols, target.glyphs == nullptr);
  for (const std::string& f : frames) EXPECT_TRUE(term.feed(f)) << term.error();
  return term;
}

TEST(Render, AnUpdateLeavesTheWindowAsAFullRedrawDoes) {
  const GlyphTable latin1 = charsetNamed("ISO-8859-1").glyphs;
  const std::vector<RenderTarget> targets = {
      {ColourMode::Ansi16, 25, 80, nullptr},  {ColourMode::TrueColour, 30, 100, nullptr},
      {ColourMode::Ansi8, 25, 81, nullptr},   {ColourMode::Mono, 26, 80, nullptr},
      {ColourMode::Ansi16, 40, 132, &latin1},
  };
  std::mt19937 gen(1986);
  for (const RenderTarget& t : targets) {
    for (int round = 0; round < 40; ++round) {
      const Screen a = randomScreen(gen);
      const Screen b = changed(a, gen);
      const ModelTerminal stepwise =
          replay(t, {renderUpdate(a, nullptr, t), renderUpdate(b, &a, t)});
      const ModelTerminal whole = replay(t, {renderUpdate(b, nullptr, t)});
      ASSERT_TRUE(stepwise.sameView(whole)) << "mode " << int(t.mode) << " window " << t.winCols
                                            << "x" << t.winRows << " round " << round;
    }
  }
}

TEST(Render, NothingChangedSendsNothingAndOneCellSendsOneCell) {
  const RenderTarget t;
  std::mt19937 gen(7);
  const Screen a = randomScreen(gen);
  EXPECT_EQ(renderUpdate(a, &a, t), "");
  Screen b = a;
  b.at(25, 80) = Cell{'X', 15, 1};  // the bottom-right cell: written with auto-wrap off
  const std::string out = renderUpdate(b, &a, t);
  EXPECT_NE(out.find("\x1b[?7l\x1b[25;80H\x1b[0;97;44mX\x1b[?7h"), std::string::npos) << out;
}

TEST(Render, TheScreenIsCentredInALargerWindowInsideItsBorder) {
  const RenderTarget t{ColourMode::Ansi16, 27, 84, nullptr};
  Screen s;
  s.border = 4;  // red
  s.at(1, 1) = Cell{'A', 7, 0};
  ModelTerminal term(27, 84);
  ASSERT_TRUE(term.feed(renderUpdate(s, nullptr, t))) << term.error();
  EXPECT_EQ(term.at(2, 3).glyph, ModelTerminal::packed("A"));
  EXPECT_EQ(ModelTerminal::sgrText(term.at(1, 1).sgr), "0;41");  // the border around the screen
  EXPECT_EQ(ModelTerminal::sgrText(term.at(27, 84).sgr), "0;41");
  EXPECT_EQ(ModelTerminal::sgrText(term.at(2, 3).sgr), "0;37;40");
}

TEST(Render, EightColoursShowBrightAsBoldAndMonoLightBackgroundsReversed) {
  EXPECT_EQ(cellSgr(ColourMode::Ansi8, 14, 1), "\x1b[0;1;33;44m");  // yellow: bold brown
  EXPECT_EQ(cellSgr(ColourMode::Ansi16, 14, 1), "\x1b[0;93;44m");
  EXPECT_EQ(cellSgr(ColourMode::Mono, 23, 7), "\x1b[0;7;5m");
  EXPECT_EQ(cellSgr(ColourMode::TrueColour, 1, 0), "\x1b[0;38;2;0;0;170;48;2;0;0;0m");
}

// A row of printable ASCII goes out eight characters at a time while the colours stay: a colour
// change, or a character that is no glyph of its own (the full block, the house at 127, the
// arrow at 31), at any place of the row still goes out just where it stands.
TEST(Render, ARowOfTextWithOneBreakAnywhereIsSentAsItStands) {
  const RenderTarget t;
  std::string text;
  for (int i = 0; i < kCols; ++i) text += static_cast<char>(0x21 + (i * 7) % 94);  // '!' to '~'
  Screen blank;
  for (Cell& c : blank.cells) c = Cell{};
  blank.cursorVisible = false;
  const std::string pen = cellSgr(ColourMode::Ansi16, 14, 1);
  for (int at = 0; at < kCols; ++at) {
    for (const uint8_t odd : {uint8_t{0}, uint8_t{219}, uint8_t{127}, uint8_t{31}}) {
      Screen next = blank;
      for (int c = 0; c < kCols; ++c) {
        next.at(3, c + 1) = Cell{static_cast<uint8_t>(text[c]), 14, 1};
      }
      std::string want = "\x1b[3;1H" + (odd == 0 && at == 0 ? "" : pen) + text.substr(0, at);
      if (odd == 0) {  // from here on bright white on red
        for (int c = at; c < kCols; ++c) next.at(3, c + 1).fg = 15, next.at(3, c + 1).bg = 4;
        want += cellSgr(ColourMode::Ansi16, 15, 4) + text.substr(at);
      } else {
        next.at(3, at + 1).ch = odd;
        want += std::string(cp437Glyph(odd)) + text.substr(at + 1);
      }
      EXPECT_EQ(renderUpdate(next, &blank, t), "\x1b[?25l\x1b[?7l" + want + "\x1b[?7h\x1b[?25l")
          << "break at " << at << ", character " << int(odd);
    }
  }
}

TEST(Render, PlainScreenKeepsRowsUpToTheirLastCharacter) {
  Screen s;
  for (Cell& c : s.cells) c = Cell{};
  s.at(1, 1).ch = 'A';
  s.at(3, 5).ch = 219;  // full block
  EXPECT_EQ(plainScreen(s, RenderTarget{}), "A\n\n    \xe2\x96\x88\n");
}

}  // namespace
}  // namespace console

namespace console {
namespace {

TEST(Charset, ALocaleCharsetGetsItsOwnBytesAndAFixedReplacement) {
  const TerminalCharset latin1 = charsetNamed("ISO-8859-1");
  ASSERT_FALSE(latin1.utf8);
  EXPECT_EQ(latin1.glyphs[130], "\xe9");  // e acute
  EXPECT_EQ(latin1.glyphs['A'], "A");
  EXPECT_EQ(latin1.glyphs[219], "?");  // no full block in ISO-8859-1
  EXPECT_EQ(latin1.glyphs[4], "?");    // nor a diamond
  EXPECT_EQ(latin1.typed[0xE9], 130);  // typed e acute is cp437 130
  EXPECT_EQ(latin1.typed[0xA4], -1);   // the currency sign is not in cp437
  KeyDecoder decoder;
  decoder.setByteMap(&latin1.typed);
  decoder.feed("\xe9\xa4z", 0);
  EXPECT_EQ(decoder.take(), "\x82");
  EXPECT_EQ(decoder.take(), "z");
  EXPECT_TRUE(charsetNamed("UTF-8").utf8);
  EXPECT_TRUE(charsetNamed("NO-SUCH-CHARSET").utf8);
}

}  // namespace
}  // namespace console
