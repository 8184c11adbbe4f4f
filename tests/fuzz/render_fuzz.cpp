// The renderer over arbitrary pairs of screens, window sizes, colour modes and character sets,
// replayed into a model terminal. Every byte it sends is a sequence the model knows, never a
// control byte or a cursor move outside the window; the update from the first screen to the
// second leaves the window exactly as a full redraw of the second does; an unchanged screen
// sends nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/charset.h"
#include "console/render.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/model_terminal.h"

namespace {

// Bytes taken from the front of the input, 0 when it has run out.
struct Bytes {
  const uint8_t* data;
  size_t size;
  uint8_t next() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
};

// Changes screen s by the edits the input gives until a 0xFF byte or its end: each edit a
// cell (two bytes), a character, a foreground and a background; then the cursor and border.
void edit(console::Screen& s, Bytes& in) {
  while (in.size >= 5) {
    const uint8_t hi = in.next();
    if (hi == 0xFF) break;
    const size_t cell = (static_cast<size_t>(hi) << 8 | in.next()) % s.cells.size();
    s.cells[cell] = console::Cell{in.next(), static_cast<uint8_t>(in.next() % 32),
                                  static_cast<uint8_t>(in.next() % 8)};
  }
  s.row = 1 + in.next() % console::kRows;
  s.col = 1 + in.next() % (console::kCols + 1);
  s.border = in.next() % 16;
  s.cursorVisible = in.next() % 2 == 0;
}

const console::GlyphTable& latin1() {
  static const console::GlyphTable table = console::charsetNamed("ISO-8859-1").glyphs;
  return table;
}

test_support::ModelTerminal replayed(const console::RenderTarget& t, const std::string& a,
                                     const std::string& b) {
  test_support::ModelTerminal term(t.winRows, t.winCols, t.glyphs == nullptr);
  FUZZ_CHECK(term.feed(a), "the renderer sends only sequences the terminal knows");
  FUZZ_CHECK(term.feed(b), "the renderer sends only sequences the terminal knows");
  return term;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  console::RenderTarget t;
  t.mode = static_cast<console::ColourMode>(in.next() % 4);
  t.winRows = console::kRows + in.next() % 8;
  t.winCols = console::kCols + in.next() % 16;
  if (in.next() % 2) t.glyphs = &latin1();
  console::Screen a;
  edit(a, in);
  console::Screen b = a;
  edit(b, in);
  FUZZ_CHECK(console::renderUpdate(a, &a, t).empty(), "an unchanged screen sends nothing");
  const std::string first = console::renderUpdate(a, nullptr, t);
  const test_support::ModelTerminal stepwise = replayed(t, first, console::renderUpdate(b, &a, t));
  const test_support::ModelTerminal whole = replayed(t, "", console::renderUpdate(b, nullptr, t));
  FUZZ_CHECK(stepwise.sameView(whole), "an update leaves the window as a full redraw does");
  return 0;
}
