// Code page 437, the character set of the screen: the glyph each byte shows and the byte a
// typed character stands for.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// The UTF-8 text a terminal shows for the cp437 byte ch. Control codes 1-31 and 127 show their
// PC glyphs; 0, 32 and 255 show a blank. Never a control byte.
std::string_view cp437Glyph(uint8_t ch);

// The glyphs of all 256 bytes, as cp437Glyph gives them one by one.
const std::array<std::string, 256>& cp437Glyphs();

// The cp437 byte 128-255 showing Unicode character cp, or -1 when none does (ASCII and the
// control-code glyphs are not looked up: typed text never becomes a control code).
int cp437FromUnicode(char32_t cp);

}  // namespace console
