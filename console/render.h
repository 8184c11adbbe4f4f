// The renderer: what to send a terminal so that it shows a screen, given what it shows now.
// Pure functions of their arguments: no device, no state.
//
// Escape sequences sent (ESC = byte 27), all of them:
//   ESC [ 0 m                     reset the character attributes (SGR)
//   ESC [ 0 ; ... m               one cell colour: 38;2;r;g;b and 48;2;r;g;b (24-bit), or
//                                 30-37 / 90-97 foreground and 40-47 / 100-107 background
//                                 (16 colours); 1 bold, 5 blink, 7 reverse video
//   ESC [ row ; col H             move the cursor (1-based)
//   ESC [ 2 J                     clear the whole window
//   ESC [ H                       cursor to the top left
//   ESC [ ? 7 l / ESC [ ? 7 h     auto-wrap off / on (writing the last column never scrolls)
//   ESC [ ? 25 l / ESC [ ? 25 h   hide / show the cursor
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace console {

// The fixed sequences, for the renderer and the terminal's restore.
inline constexpr std::string_view kSgrReset = "\x1b[0m";
inline constexpr std::string_view kClearAll = "\x1b[2J";
inline constexpr std::string_view kCursorHome = "\x1b[H";
inline constexpr std::string_view kWrapOff = "\x1b[?7l";
inline constexpr std::string_view kWrapOn = "\x1b[?7h";
inline constexpr std::string_view kCursorHide = "\x1b[?25l";
inline constexpr std::string_view kCursorShow = "\x1b[?25h";

// How colours reach the terminal: 24-bit CGA colours, the 16 ANSI colours, the 8 ANSI colours
// with bright foregrounds as bold, or none (light backgrounds as reverse video).
enum class ColourMode { TrueColour, Ansi16, Ansi8, Mono };

// The bytes a terminal is sent for each cp437 character.
using GlyphTable = std::array<std::string, 256>;

// The terminal drawn on: its colours, its window size and its glyphs.
struct RenderTarget {
  ColourMode mode = ColourMode::Ansi16;
  int winRows = kRows;  // window size
  int winCols = kCols;
  const GlyphTable* glyphs = nullptr;  // nullptr: UTF-8

  bool fits() const { return winRows >= kRows && winCols >= kCols; }
  int top() const { return fits() ? (winRows - kRows) / 2 : 0; }   // rows above the screen
  int left() const { return fits() ? (winCols - kCols) / 2 : 0; }  // columns left of it
};

// ESC [ row ; col H
std::string moveTo(int row, int col);

// The SGR sequence of a cell with foreground fg (0-31, 16 = blink) and background bg (0-7).
std::string cellSgr(ColourMode mode, int fg, int bg);

// The SGR sequence of the border colour (0-15) around the screen; plain without colours.
std::string borderSgr(ColourMode mode, int border);

// The bytes that bring a window of target showing `shown` (nullptr: unknown, so everything is
// drawn after clearing the window) to show `next`: the changed cells with a colour sequence
// only where the colour changes, the border around the 25 x 80 area when it changed, and the
// cursor. Empty when nothing changed. The window must fit the screen (target.fits()).
std::string renderUpdate(const Screen& next, const Screen* shown, const RenderTarget& target);

// The same bytes appended to out, told that only the rows in rows can differ between shown and
// next (the others are not compared); with no shown screen every row is drawn. Returns the rows
// whose cells differ (every row without shown).
RowSet appendUpdate(std::string& out, const Screen& next, const Screen* shown,
                    const RenderTarget& target, RowSet rows);

// The notice shown while the window is smaller than 80 x 25.
std::string renderTooSmall(const RenderTarget& target);

// The screen as plain text: every row up to its last non-blank character, trailing empty rows
// left out, each row ended by a line feed.
std::string plainScreen(const Screen& screen, const RenderTarget& target);

}  // namespace console
