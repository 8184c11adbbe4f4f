// Names and paths as katuva shows them in messages: a name may hold any bytes but a slash, so
// control characters (C0, DEL and C1) and bytes that are not UTF-8 are shown as \xHH and a
// backslash as \\, the way ls -b shows them; the terminal never sees them raw.
#include <cstdio>

#include "katuva/katuva.h"

namespace katuva {

namespace {

// The length of the UTF-8 sequence that starts at `at`, 0 when it is not a valid one
// (stray continuation bytes, overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t sequenceLength(const std::string& text, std::size_t at, std::uint32_t& code) {
  unsigned char lead = text[at];
  std::size_t length = lead < 0x80   ? 1
                       : lead < 0xC2 ? 0
                       : lead < 0xE0 ? 2
                       : lead < 0xF0 ? 3
                       : lead < 0xF5 ? 4
                                     : 0;
  if (length == 0 || at + length > text.size()) return 0;
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = text[at + i];
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF) return 0;
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  return length;
}

// "\xHH" of one byte.
std::string escapedByte(unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
  return buffer;
}

}  // namespace

std::string shownText(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code = 0;
    std::size_t length = sequenceLength(text, at, code);
    if (length == 0) {
      out += escapedByte(text[at++]);
      continue;
    }
    bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    for (std::size_t i = 0; i < length; ++i) {
      unsigned char c = text[at + i];
      out += control ? escapedByte(c) : c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    at += length;
  }
  return out;
}

}  // namespace katuva
