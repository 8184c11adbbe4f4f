// Names, paths and captured lines as katuva shows them in messages: control characters (C0,
// DEL and C1) and bytes that are not UTF-8 as \xhh, a backslash as \\, so that the terminal
// never sees them raw.
#include "katuva/katuva.h"

namespace katuva {

std::string escapedForMessage(const std::string& text) {
  static const char* const hex = "0123456789abcdef";
  std::string out;
  auto escape = [&](unsigned char c) {
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  };
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    std::size_t length = c < 0x80                 ? 1
                         : c >= 0xC2 && c <= 0xDF ? 2
                         : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4
                                                  : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    unsigned second = length >= 2 && valid ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (valid && length == 2 && c == 0xC2 && second <= 0x9F) valid = false;  // C1 controls
    if (valid && length == 3 && c == 0xE0 && second < 0xA0) valid = false;   // overlong
    if (valid && length == 3 && c == 0xED && second > 0x9F) valid = false;   // surrogates
    if (valid && length == 4 && c == 0xF0 && second < 0x90) valid = false;   // overlong
    if (valid && length == 4 && c == 0xF4 && second > 0x8F) valid = false;   // past U+10FFFF
    if (length == 1 && (c < 0x20 || c == 0x7F)) {
      escape(c);
      ++i;
    } else if (length == 1 && c == '\\') {
      out += "\\\\";
      ++i;
    } else if (!valid) {
      escape(c);
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace katuva
