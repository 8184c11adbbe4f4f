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
// Sixteen (with SSE2) or eight bytes are compared at a time.
int nextDifference(const Cell* a, const Cell* b, int c) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  constexpr size_t kEnd = kCols * sizeof(Cell);
  size_t i = static_cast<size_t>(c) * sizeof(Cell);
#if defined(__SSE2__)
  for (; i + 16 <= kEnd; i += 16) {  // sixteen bytes at a time
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(u, v)));
    if (same != 0xFFFF) return static_cast<int>((i + std::countr_zero(~same)) / sizeof(Cell));
  }
#endif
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

// A colour sequence kept whole.
struct Sequence {
  char data[47];
  uint8_t size = 0;
};

// A glyph kept whole (size 0: longer than 8 bytes, or none).
struct Glyph {
  char data[8];
  uint8_t size = 0;
};

// The cp437 glyphs as Glyphs, made once (every one of them is short).
const std::array<Glyph, 256>& compactCp437Glyphs() {
  static const std::array<Glyph, 256> compact = [] {
    std::array<Glyph, 256> c{};
    for (int ch = 0; ch < 256; ++ch) {
      const std::string& g = cp437Glyphs()[ch];
      c[ch].size = g.size() <= sizeof c[ch].data ? static_cast<uint8_t>(g.size()) : 0;
      std::memcpy(c[ch].data, g.data(), c[ch].size);
    }
    return c;
  }();
  return compact;
}

// The colour sequences of all 32 x 8 cell colours in mode, made once per mode.
const std::array<Sequence, 256>& colourSequences(ColourMode mode) {
  // plain statics (the programs draw from one thread): only the mode drawn in is ever touched,
  // where a thread's own copy is set to zeros whole when the program starts
  static std::array<std::array<Sequence, 256>, 4> sequences;
  static std::array<bool, 4> made{};
  const auto m = static_cast<size_t>(mode);
  if (!made[m]) {
    std::string s;
    for (int fg = 0; fg < 32; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        s.clear();
        appendCellSgr(s, mode, fg, bg);
        Sequence& q = sequences[m][static_cast<size_t>(fg * 8 + bg)];
        q.size = static_cast<uint8_t>(s.size());
        std::memcpy(q.data, s.data(), s.size());
      }
    }
    made[m] = true;
  }
  return sequences[m];
}

// Writes the decimal digits of v (0 <= v < 100000) at p; returns the end.
char* putNumber(char* p, int v) {
  if (v < 10) {  // a screen's rows and columns: one digit or two
    *p++ = static_cast<char>('0' + v);
    return p;
  }
  if (v < 100) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
    return p;
  }
  char digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 8);
  while (n > 0) *p++ = digits[--n];
  return p;
}

// True when every printable ASCII character is its own one-byte glyph in glyphs.
bool asciiIsPlain(const std::array<Glyph, 256>& glyphs) {
  for (int ch = 0x20; ch < 0x7F; ++ch) {
    if (glyphs[ch].size != 1 || glyphs[ch].data[0] != static_cast<char>(ch)) return false;
  }
  return true;
}

// True when printable ASCII is its own glyph among the cp437 glyphs (worked out once).
bool cp437AsciiIsPlain() {
  static const bool plain = asciiIsPlain(compactCp437Glyphs());
  return plain;
}

// The characters of the eight cells from cells on as one word (the first in its lowest byte)
// when all eight are in colours fg and bg and printable ASCII (0x20-0x7E); else 0.
uint64_t plainCharacters(const Cell* cells, int fg, int bg) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  uint64_t a, b, d;  // the 24 bytes of the cells
  const auto* bytes = reinterpret_cast<const unsigned char*>(cells);
  std::memcpy(&a, bytes, 8);
  std::memcpy(&b, bytes + 8, 8);
  std::memcpy(&d, bytes + 16, 8);
  const CellWords pen = cellWords(Cell{0, static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)});
  // the characters stand at bytes 0, 3, 6 | 9, 12, 15 | 18, 21
  constexpr uint64_t kChars0 = 0xFF0000FF0000FFULL, kChars1 = 0xFF0000FF0000FF00ULL,
                     kChars2 = 0xFF0000FF0000ULL;
  if ((a & ~kChars0) != pen.w0 || (b & ~kChars1) != pen.w1 || (d & ~kChars2) != pen.w2) return 0;
  const uint64_t x = (a & 0xFF) | (a >> 16 & 0xFF00) | (a >> 32 & 0xFF0000) |
                     (b << 16 & 0xFF000000) | (b & 0xFF00000000) | (b >> 16 & 0xFF0000000000) |
                     (d << 32 & 0xFF000000000000) | (d << 16 & 0xFF00000000000000);
  // every byte below 0x80, at least 0x20 (0x60 added sets its top bit) and at most 0x7E (one
  // added leaves it clear); no sum carries into the next byte
  constexpr uint64_t kTop = 0x8080808080808080ULL;
  if ((x & kTop) != 0 || ((x + 0x6060606060606060ULL) & kTop) != kTop ||
      ((x + 0x0101010101010101ULL) & kTop) != 0)
    return 0;
  return x;
}

// What the cells of a frame are written with, and where the terminal stands after them. The
// bytes gather in a block of their own and go to out a block at a time.
class CellWriter {
 public:
  CellWriter(std::string& out, const RenderTarget& target)
      : out_(out),
        target_(target),
        glyphs_(target.glyphs != nullptr ? *target.glyphs : cp437Glyphs()),
        compact_(target.glyphs != nullptr ? nullptr : &compactCp437Glyphs()),
        colours_(colourSequences(target.mode)),
        plainAscii_(compact_ != nullptr && cp437AsciiIsPlain()) {}
  CellWriter(const CellWriter&) = delete;
  CellWriter& operator=(const CellWriter&) = delete;
  ~CellWriter() { flush(); }

  // Writes the cells from..to - 1 (0-based) of row r: a move unless the cursor stands at the
  // first, the colours wherever they change, the glyphs.
  void putRun(const Cell* cells, int r, int from, int to) {
    constexpr size_t kMove = 24;
    constexpr size_t kCellMost = sizeof(Sequence) + sizeof(Glyph);
    if (used_ + kMove + kCellMost * static_cast<size_t>(to - from) > sizeof block_) flush();
    if (r != atRow_ || from + 1 != atCol_) {
      char* p = block_ + used_;
      *p++ = '\x1b';
      *p++ = '[';
      p = putNumber(p, target_.top() + r);
      *p++ = ';';
      p = putNumber(p, target_.left() + from + 1);
      *p++ = 'H';
      used_ = static_cast<size_t>(p - block_);
    }
    if (compact_ == nullptr) {
      for (int c = from; c < to; ++c) putSlowly(cells[c]);
    } else {
      // kept in locals: the bytes written to the block could alias the members
      const std::array<Glyph, 256>& glyphs = *compact_;
      char* p = block_ + used_;
      int fg = fg_, bg = bg_;
      for (int c = from; c < to; ++c) {
        if (plainAscii_ && fg >= 0 && c + 8 <= to) {
          // eight cells in the colours last sent (once some were) whose characters are their own
          // glyphs (printable ASCII) go out as their eight bytes
          const uint64_t chars = plainCharacters(cells + c, fg, bg);
          if (chars != 0) {
            std::memcpy(p, &chars, 8);
            p += 8;
            c += 7;
            continue;
          }
        }
        const Cell cell = cells[c];
        if (cell.fg != fg || cell.bg != bg) {
          used_ = static_cast<size_t>(p - block_);
          putColours(cell);
          p = block_ + used_;
          fg = cell.fg;
          bg = cell.bg;
        }
        const Glyph& g = glyphs[cell.ch];
        std::memcpy(p, g.data, sizeof g.data);  // a fixed-size copy
        p += g.size;
      }
      used_ = static_cast<size_t>(p - block_);
    }
    atRow_ = r;
    atCol_ = to + 1;
  }

 private:
  void flush() {
    out_.append(block_, used_);
    used_ = 0;
  }
  // The colours of cell, which differ from the ones last sent.
  void putColours(const Cell& cell) {
    if (cell.fg < 32 && cell.bg < 8) {
      const Sequence& q = colours_[cell.fg * 8 + cell.bg];
      std::memcpy(block_ + used_, q.data, sizeof q.data);
      used_ += q.size;
    } else {
      flush();
      appendCellSgr(out_, target_.mode, cell.fg, cell.bg);
    }
    fg_ = cell.fg;
    bg_ = cell.bg;
  }
  // A cell whose glyph comes from a table of strings.
  void putSlowly(const Cell& cell) {
    if (cell.fg != fg_ || cell.bg != bg_) putColours(cell);
    flush();
    out_ += glyphs_[cell.ch];
  }

  std::string& out_;
  const RenderTarget& target_;
  const GlyphTable& glyphs_;
  const std::array<Glyph, 256>* compact_;  // the glyphs as Glyphs; nullptr: from glyphs_
  const std::array<Sequence, 256>& colours_;
  bool plainAscii_;              // printable ASCII characters are their own glyphs
  int atRow_ = -1, atCol_ = -1;  // where the terminal's cursor stands after the last glyph
  int fg_ = -1, bg_ = -1;        // the colours last sent
  char block_[8192];             // bytes not yet in out_
  size_t used_ = 0;
};

// Appends the cells of next that differ from shown (all of them without shown), with a colour
// sequence only where the colour changes. Rows outside rows are taken to be equal.
RowSet appendChangedCells(std::string& out, const Screen& next, const Screen* shown,
                          const RenderTarget& target, RowSet rows) {
  CellWriter w(out, target);
  RowSet differing = 0;
  for (int r = 1; r <= kRows; ++r) {
    const Cell* now = next.rowCells(r);
    if (shown == nullptr) {
      w.putRun(now, r, 0, kCols);
      differing |= rowBit(r);
      continue;
    }
    if ((rows & rowBit(r)) == 0) continue;
    const Cell* before = shown->rowCells(r);
    if (std::memcmp(now, before, kCols * sizeof(Cell)) == 0) continue;
    differing |= rowBit(r);
    for (int c = nextDifference(now, before, 0); c < kCols;) {
      int end = c + 1;
      while (end < kCols && !(now[end] == before[end])) ++end;
      w.putRun(now, r, c, end);
      c = end + 1 < kCols ? nextDifference(now, before, end + 1) : kCols;
    }
  }
  return differing;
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

RowSet appendUpdate(std::string& out, const Screen& next, const Screen* shown,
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
  const RowSet differing = appendChangedCells(out, next, shown, target, rows);
  if (!borderChanged && !cursorChanged && out.size() == cells) {
    out.resize(start);  // nothing changed: nothing is sent
    return differing;
  }
  out += kWrapOn;
  appendCursorPart(out, next, target);
  return differing;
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
