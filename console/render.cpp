// The renderer: colours as SGR sequences, and the update of a window from one screen to the
// next, only what changed.
#include "console/render.h"

#include <algorithm>

#include "console/cp437.h"

namespace console {

namespace {

// The CGA palette, 0xRRGGBB by colour number.
constexpr uint32_t kCgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The ANSI colour index of CGA colours 0-7 (CGA counts blue first, ANSI red first).
constexpr int kAnsiOfCga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ";38;2;r;g;b" (base 38) or ";48;2;r;g;b" (base 48) for CGA colour c.
std::string rgbParam(int base, int c) {
  const uint32_t rgb = kCgaRgb[c & 15];
  return ";" + std::to_string(base) + ";2;" + std::to_string(rgb >> 16) + ";" +
         std::to_string((rgb >> 8) & 255) + ";" + std::to_string(rgb & 255);
}

// The background parameter of colour c (0-15) in the 16-colour forms; in 8 colours the bright
// backgrounds show as their dark halves.
std::string ansiBackground(ColourMode mode, int c) {
  c &= 15;
  if (mode == ColourMode::Ansi8) c &= 7;
  return ";" + std::to_string(c < 8 ? 40 + kAnsiOfCga[c] : 100 + kAnsiOfCga[c - 8]);
}

// Backgrounds shown as reverse video without colours: cyan, brown and white, the light ones.
bool isLightBackground(int bg) {
  return bg == 3 || bg == 6 || bg == 7;
}

// The glyph bytes of cp437 byte ch on target.
std::string_view glyphOf(const RenderTarget& target, uint8_t ch) {
  return target.glyphs != nullptr ? std::string_view((*target.glyphs)[ch]) : cp437Glyph(ch);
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

// The cells of next that differ from shown (all of them without shown), with a colour
// sequence only where the colour changes.
std::string changedCells(const Screen& next, const Screen* shown, const RenderTarget& target) {
  std::string out;
  int atRow = -1, atCol = -1;  // where the terminal's cursor stands after the last glyph
  int fg = -1, bg = -1;        // the colours last sent
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = next.at(r, c);
      if (shown != nullptr && cell == shown->at(r, c)) continue;
      if (r != atRow || c != atCol) out += moveTo(target.top() + r, target.left() + c);
      if (cell.fg != fg || cell.bg != bg) {
        out += cellSgr(target.mode, cell.fg, cell.bg);
        fg = cell.fg;
        bg = cell.bg;
      }
      out += glyphOf(target, cell.ch);
      atRow = r;
      atCol = c + 1;
    }
  }
  return out;
}

// The cursor at the screen's cursor position when it is visible, else hidden.
std::string cursorPart(const Screen& next, const RenderTarget& target) {
  if (!next.cursorVisible) return std::string(kCursorHide);
  const int row = std::clamp(next.row, 1, kRows);
  const int col = std::clamp(next.col, 1, kCols);
  return moveTo(target.top() + row, target.left() + col) + std::string(kCursorShow);
}

}  // namespace

std::string moveTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

std::string cellSgr(ColourMode mode, int fg, int bg) {
  std::string s = "\x1b[0";
  const int f = fg & 15;
  const bool blink = (fg & 16) != 0;
  switch (mode) {
    case ColourMode::TrueColour:
      s += rgbParam(38, f) + rgbParam(48, bg);
      break;
    case ColourMode::Ansi16:
      s += ";" + std::to_string(f < 8 ? 30 + kAnsiOfCga[f] : 90 + kAnsiOfCga[f - 8]);
      s += ansiBackground(mode, bg);
      break;
    case ColourMode::Ansi8:
      if (f >= 8) s += ";1";
      s += ";" + std::to_string(30 + kAnsiOfCga[f & 7]);
      s += ansiBackground(mode, bg);
      break;
    case ColourMode::Mono:
      if (f >= 8) s += ";1";
      if (isLightBackground(bg & 7)) s += ";7";
      break;
  }
  if (blink) s += ";5";
  return s + "m";
}

std::string borderSgr(ColourMode mode, int border) {
  switch (mode) {
    case ColourMode::TrueColour:
      return "\x1b[0" + rgbParam(48, border) + "m";
    case ColourMode::Ansi16:
    case ColourMode::Ansi8:
      return "\x1b[0" + ansiBackground(mode, border) + "m";
    case ColourMode::Mono:
      break;
  }
  return std::string(kSgrReset);
}

std::string renderUpdate(const Screen& next, const Screen* shown, const RenderTarget& target) {
  const bool full = shown == nullptr;
  const bool borderChanged = full || shown->border != next.border;
  const bool cursorChanged = full || shown->cursorVisible != next.cursorVisible ||
                             shown->row != next.row || shown->col != next.col;
  const std::string cells = changedCells(next, shown, target);
  if (!borderChanged && !cursorChanged && cells.empty()) return "";
  std::string out(kCursorHide);
  out += kWrapOff;
  if (full) out += std::string(kSgrReset) + std::string(kClearAll);
  if (borderChanged) out += surround(target, next.border);
  out += cells;
  out += kWrapOn;
  out += cursorPart(next, target);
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
