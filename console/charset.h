// What the terminal's character set makes of code page 437: the bytes sent for each character,
// and the character each typed byte stands for, following the locale (LC_CTYPE).
#pragma once

#include <iconv.h>

#include <array>
#include <string>

#include "console/render.h"

namespace console {

// text converted by cd whole (the shift state reset first and closed after); "" when any of
// it cannot be converted or the result passes 16 bytes.
std::string convertWhole(iconv_t cd, const std::string& text);

struct TerminalCharset {
  std::string name = "UTF-8";    // the locale's character set (nl_langinfo(CODESET))
  bool utf8 = true;              // UTF-8: glyphs from the table, typed text decoded as UTF-8
  GlyphTable glyphs;             // bytes sent for each cp437 character (when not UTF-8)
  std::array<int, 256> typed{};  // the cp437 byte a typed byte 128-255 stands for, -1: none
};

// The character set of the locale in force (setlocale(LC_CTYPE, "") first). A character set
// other than UTF-8 gets each glyph converted with iconv where it has one, "?" where not.
TerminalCharset charsetOfLocale();

// The same for a named character set ("ISO-8859-1"); UTF-8 when iconv does not know it.
TerminalCharset charsetNamed(const std::string& name);

}  // namespace console
