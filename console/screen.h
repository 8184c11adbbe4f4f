// The screen model: 25 x 80 character cells in code page 437 with their colours, the cursor
// and the colours in force.
#pragma once

#include <array>
#include <cstdint>

namespace console {

constexpr int kRows = 25;
constexpr int kCols = 80;

// One character cell: a code-page-437 byte, its foreground (0-31, 16 added = blink) and the
// background it shows (0-7; a background of 8-15 is stored as that number minus 8).
struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

// The virtual screen: cells, cursor and the colours in force.
struct Screen {
  std::array<Cell, kRows * kCols> cells{};  // row-major, row 1 column 1 first
  int row = 1;                              // cursor row, 1-25
  int col = 1;                              // cursor column, 1-80; 81 = wrap pending
  int fg = 7;                               // current foreground 0-31
  int bg = 0;                               // current background 0-15
  int border = 0;                           // border colour 0-15
  bool cursorVisible = true;                // cursor shown (while waiting for input)

  Cell& at(int r, int c) { return cells[(r - 1) * kCols + (c - 1)]; }
  const Cell& at(int r, int c) const { return cells[(r - 1) * kCols + (c - 1)]; }
};

}  // namespace console
