// The screen model: 25 x 80 character cells in code page 437 with their colours, the cursor
// and the colours in force.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace console {

constexpr int kRows = 25;
constexpr int kCols = 80;

// A set of screen rows: bit r - 1 for row r.
using RowSet = uint32_t;
constexpr RowSet kAllRows = (RowSet{1} << kRows) - 1;
constexpr RowSet rowBit(int r) {
  return RowSet{1} << (r - 1);
}

// One character cell: a code-page-437 byte, its foreground (0-31, 16 added = blink) and the
// background it shows (0-7; a background of 8-15 is stored as that number minus 8).
struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

// The three words that hold eight cells of c side by side (bytes 0-7, 8-15 and 16-23).
struct CellWords {
  uint64_t w0, w1, w2;
};
inline CellWords cellWords(Cell c) {
  const uint64_t v = uint64_t{c.ch} | uint64_t{c.fg} << 8 | uint64_t{c.bg} << 16;
  // the copies of the three bytes never overlap, so that each word is one multiplication
  return {v * 0x0001000001000001ULL, v * 0x0100000100000100ULL | v >> 16,
          v * 0x0000010000010000ULL | v >> 8};
}

// Sets the n cells (at most a row) from p on to c: sixteen (with SSE2) or eight at a time as
// words of the repeated three bytes; a row of that many or more ends with the sixteen or eight
// cells before its end, which may overlap the ones already set.
inline void fillCells(Cell* p, int n, Cell c) {
  if (n > kCols) n = kCols;
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 8) {
      const CellWords w = cellWords(c);
      auto* const out = reinterpret_cast<unsigned char*>(p);
#if defined(__SSE2__)
      if (n >= 16) {
        // sixteen cells are 48 bytes: the 24 of eight cells twice
        const __m128i a =
            _mm_set_epi64x(static_cast<long long>(w.w1), static_cast<long long>(w.w0));
        const __m128i b =
            _mm_set_epi64x(static_cast<long long>(w.w0), static_cast<long long>(w.w2));
        const __m128i d =
            _mm_set_epi64x(static_cast<long long>(w.w2), static_cast<long long>(w.w1));
        auto put16 = [&](size_t at) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), a);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 16), b);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 32), d);
        };
        for (int i = 0; i + 16 <= n; i += 16) put16(static_cast<size_t>(i) * 3);
        if (n % 16 != 0) put16(static_cast<size_t>(n - 16) * 3);
        return;
      }
#endif
      auto put = [&w, out](size_t at) {
        std::memcpy(out + at, &w.w0, 8);
        std::memcpy(out + at + 8, &w.w1, 8);
        std::memcpy(out + at + 16, &w.w2, 8);
      };
      for (int i = 0; i + 8 <= n; i += 8) put(static_cast<size_t>(i) * 3);
      if (n % 8 != 0) put(static_cast<size_t>(n - 8) * 3);
      return;
    }
  }
  for (int i = 0; i < n; ++i) p[i] = c;
}

// The virtual screen: cells, cursor and the colours in force. The rows are kept as a ring, so
// that scrolling moves where the top row is kept instead of the cells: screen row r is stored
// row (r - 1 + top) mod 25, its 80 cells side by side.
struct Screen {
  std::array<Cell, kRows * kCols> cells{};  // the stored rows, 80 cells each
  int top = 0;                              // the stored row that shows as row 1
  int row = 1;                              // cursor row, 1-25
  int col = 1;                              // cursor column, 1-80; 81 = wrap pending
  int fg = 7;                               // current foreground 0-31
  int bg = 0;                               // current background 0-15
  int border = 0;                           // border colour 0-15
  bool cursorVisible = true;                // cursor shown (while waiting for input)

  // The 80 cells of row r, side by side.
  Cell* rowCells(int r) { return &cells[storedRow(r) * kCols]; }
  const Cell* rowCells(int r) const { return &cells[storedRow(r) * kCols]; }
  Cell& at(int r, int c) { return rowCells(r)[c - 1]; }
  const Cell& at(int r, int c) const { return rowCells(r)[c - 1]; }
  // Rows 2-25 move up one and row 25 becomes a row of blank cells.
  void scrollUp(Cell blank) {
    top = top == kRows - 1 ? 0 : top + 1;
    fillCells(rowCells(kRows), kCols, blank);
  }

 private:
  int storedRow(int r) const {
    const int i = r - 1 + top;
    return i >= kRows ? i - kRows : i;
  }
};

}  // namespace console
