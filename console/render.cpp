// The renderer: colours as SGR sequences, and the update of a window from one screen to the
// next, only what changed.
#include "console/render.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "console/cp437.h"

namespace console {

namespace {

// The CGA palette, 0xRRGGBB by colour number.
constexpr uint32_t kCgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The ANSI colour index of CGA colours 0-7 (CGA counts blue first, ANSI red first).
constexpr int kAnsiOfCga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Backgrounds shown as reverse video without colours: cyan, brown and white, the light ones.
bool isLightBackground(int bg) {
  return bg == 3 || bg == 6 || bg == 7;
}

// Appends ";" and the decimal digits of v (v >= 0).
void appendParam(std::string& out, int v) {
  char buf[12];
  buf[0] = ';';
  out.append(buf, std::to_chars(buf + 1, buf + sizeof buf, v).ptr);
}

// Appends ";38;2;r;g;b" (base 38) or ";48;2;r;g;b" (base 48) for CGA colour c.
void appendRgbParam(std::string& out, int base, int c) {
  const uint32_t rgb = kCgaRgb[c & 15];
  appendParam(out, base);
  appendParam(out, 2);
  appendParam(out, static_cast<int>(rgb >> 16));
  appendParam(out, static_cast<int>((rgb >> 8) & 255));
  appendParam(out, static_cast<int>(rgb & 255));
}

// Appends the background parameter of colour c (0-15) in the 16-colour forms; in 8 colours
// the bright backgrounds show as their dark halves.
void appendAnsiBackground(std::string& out, ColourMode mode, int c) {
  c &= 15;
  if (mode == ColourMode::Ansi8) c &= 7;
  appendParam(out, c < 8 ? 40 + kAnsiOfCga[c] : 100 + kAnsiOfCga[c - 8]);
}

// Appends ESC [ row ; col H.
void appendMoveTo(std::string& out, int row, int col) {
  char buf[32] = "\x1b[";
  char* p = std::to_chars(buf + 2, buf + 14, row).ptr;
  *p++ = ';';
  p = std::to_chars(p, p + 12, col).ptr;
  *p++ = 'H';
  out.append(buf, p);
}

// Appends the SGR sequence of a cell (see cellSgr).
void appendCellSgr(std::string& out, ColourMode mode, int fg, int bg) {
  out += "\x1b[0";
  const int f = fg & 15;
  const bool blink = (fg & 16) != 0;
  switch (mode) {
    case ColourMode::TrueColour:
      appendRgbParam(out, 38, f);
      appendRgbParam(out, 48, bg);
      break;
    case ColourMode::Ansi16:
      appendParam(out, f < 8 ? 30 + kAnsiOfCga[f] : 90 + kAnsiOfCga[f - 8]);
      appendAnsiBackground(out, mode, bg);
      break;
    case ColourMode::Ansi8:
      if (f >= 8) out += ";1";
      appendParam(out, 30 + kAnsiOfCga[f & 7]);
      appendAnsiBackground(out, mode, bg);
      break;
    case ColourMode::Mono:
      if (f >= 8) out += ";1";
      if (isLightBackground(bg & 7)) out += ";7";
      break;
  }
  if (blink) out += ";5";
  out += 'm';
}

// The glyph bytes of cp437 byte ch on target.
std::string_view glyphOf(const RenderTarget& target, uint8_t ch) {
  return target.glyphs != nullptr ? std::string_view((*target.glyphs)[ch]) : cp437Glyph(ch);
}

// The glyphs of all 256 bytes on target.
const GlyphTable& glyphsOf(const RenderTarget& target) {
  return target.glyphs != nullptr ? *target.glyphs : cp437Glyphs();
}

// The cells around the 25 x 80 area in the border colour (nothing when the window fits it
// exactly).
std::string surround(const RenderTarget& target, int border) {
  if (target.winRows == kRows && target.winCols == kCols) return "";
  std::string out = borderSgr(target.mode, border);
  const int t = target.top(), l = target.left();
  for (int row = 1; row <= target.winRows; ++row) {
    const bool inside = row > t && row <= t + kRows;
    if (!inside) {
      out += moveTo(row, 1) + std::string(target.winCols, ' ');
      continue;
    }
    if (l > 0) out += moveTo(row, 1) + std::string(l, ' ');
    const int right = target.winCols - l - kCols;
    if (right > 0) out += moveTo(row, l + kCols + 1) + std::string(right, ' ');
  }
  return out;
}

static_assert(sizeof(Cell) == 3, "a row is 240 bytes, three to a cell");

// The first cell from index c on (0-based) where rows a and b differ; kCols when none does.
// Eight bytes are compared at a time.
int nextDifference(const Cell* a, const Cell* b, int c) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  constexpr size_t kEnd = kCols * sizeof(Cell);
  size_t i = static_cast<size_t>(c) * sizeof(Cell);
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= kEnd; i += 8) {
      uint64_t u, v;
      std::memcpy(&u, x + i, 8);
      std::memcpy(&v, y + i, 8);
      if (u != v) return static_cast<int>((i + std::countr_zero(u ^ v) / 8) / sizeof(Cell));
    }
  }
  for (; i < kEnd; ++i) {
    if (x[i] != y[i]) return static_cast<int>(i / sizeof(Cell));
  }
  return kCols;
}

// What the cells of a frame are written with, and where the terminal stands after them.
struct CellWriter {
  std::string& out;
  const RenderTarget& target;
  const GlyphTable& glyphs;
  int atRow = -1, atCol = -1;  // where the terminal's cursor stands after the last glyph
  int fg = -1, bg = -1;        // the colours last sent

  // Writes cell at row r, column c (1-based): a move unless the cursor stands there, the
  // colours when they change, the glyph.
  void put(const Cell& cell, int r, int c) {
    if (r != atRow || c != atCol) appendMoveTo(out, target.top() + r, target.left() + c);
    if (cell.fg != fg || cell.bg != bg) {
      appendCellSgr(out, target.mode, cell.fg, cell.bg);
      fg = cell.fg;
      bg = cell.bg;
    }
    out += glyphs[cell.ch];
    atRow = r;
    atCol = c + 1;
  }
};

// Appends the cells of next that differ from shown (all of them without shown), with a colour
// sequence only where the colour changes. Rows outside rows are taken to be equal.
void appendChangedCells(std::string& out, const Screen& next, const Screen* shown,
                        const RenderTarget& target, RowSet rows) {
  CellWriter w{out, target, glyphsOf(target)};
  for (int r = 1; r <= kRows; ++r) {
    const Cell* now = next.rowCells(r);
    if (shown == nullptr) {
      for (int c = 0; c < kCols; ++c) w.put(now[c], r, c + 1);
      continue;
    }
    if ((rows & rowBit(r)) == 0) continue;
    const Cell* before = shown->rowCells(r);
    for (int c = nextDifference(now, before, 0); c < kCols;) {
      w.put(now[c], r, c + 1);
      ++c;
      if (c < kCols && now[c] == before[c]) c = nextDifference(now, before, c + 1);
    }
  }
}

// Appends the cursor at the screen's cursor position when it is visible, else hidden.
void appendCursorPart(std::string& out, const Screen& next, const RenderTarget& target) {
  if (!next.cursorVisible) {
    out += kCursorHide;
    return;
  }
  const int row = std::clamp(next.row, 1, kRows);
  const int col = std::clamp(next.col, 1, kCols);
  appendMoveTo(out, target.top() + row, target.left() + col);
  out += kCursorShow;
}

}  // namespace

std::string moveTo(int row, int col) {
  std::string s;
  appendMoveTo(s, row, col);
  return s;
}

std::string cellSgr(ColourMode mode, int fg, int bg) {
  std::string s;
  appendCellSgr(s, mode, fg, bg);
  return s;
}

std::string borderSgr(ColourMode mode, int border) {
  std::string s = "\x1b[0";
  switch (mode) {
    case ColourMode::TrueColour:
      appendRgbParam(s, 48, border);
      return s + "m";
    case ColourMode::Ansi16:
    case ColourMode::Ansi8:
      appendAnsiBackground(s, mode, border);
      return s + "m";
    case ColourMode::Mono:
      break;
  }
  return std::string(kSgrReset);
}

void appendUpdate(std::string& out, const Screen& next, const Screen* shown,
                  const RenderTarget& target, RowSet rows) {
  const bool full = shown == nullptr;
  const bool borderChanged = full || shown->border != next.border;
  const bool cursorChanged = full || shown->cursorVisible != next.cursorVisible ||
                             shown->row != next.row || shown->col != next.col;
  const size_t start = out.size();
  out += kCursorHide;
  out += kWrapOff;
  if (full) {
    out += kSgrReset;
    out += kClearAll;
  }
  if (borderChanged) out += surround(target, next.border);
  const size_t cells = out.size();
  appendChangedCells(out, next, shown, target, rows);
  if (!borderChanged && !cursorChanged && out.size() == cells) {
    out.resize(start);  // nothing changed: nothing is sent
    return;
  }
  out += kWrapOn;
  appendCursorPart(out, next, target);
}

std::string renderUpdate(const Screen& next, const Screen* shown, const RenderTarget& target) {
  std::string out;
  appendUpdate(out, next, shown, target, kAllRows);
  return out;
}

std::string renderTooSmall(const RenderTarget& target) {
  std::string out(kSgrReset);
  out += kWrapOn;
  out += kClearAll;
  out += kCursorHome;
  out += "Please make the window at least 80 x 25.\r\n";
  out += "It is now " + std::to_string(target.winCols) + " x " + std::to_string(target.winRows) +
         ".\r\n";
  return out;
}

std::string plainScreen(const Screen& screen, const RenderTarget& target) {
  std::string rows[kRows];
  int lastRow = 0;
  for (int r = 1; r <= kRows; ++r) {
    int end = kCols;
    while (end > 0 && (screen.at(r, end).ch == ' ' || screen.at(r, end).ch == 0 ||
                       screen.at(r, end).ch == 255)) {
      --end;
    }
    for (int c = 1; c <= end; ++c) rows[r - 1] += glyphOf(target, screen.at(r, c).ch);
    if (end > 0) lastRow = r;
  }
  std::string out;
  for (int r = 0; r < lastRow; ++r) out += rows[r] + "\n";
  return out;
}

}  // namespace console
