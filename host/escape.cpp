// Escaping text for a terminal; see escape.h.
#include "host/escape.h"

#include "host/utf8.h"

namespace host {

namespace {

// "\xHH" of one byte.
void appendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// True for the control characters: C0, DEL and C1.
bool isControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace

std::string escapedForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Decoded d = decodeUtf8(text.substr(at));
    const std::size_t length = d.found == Utf8Found::Incomplete ? 1 : d.length;
    for (std::size_t i = 0; i < length; ++i) {
      const auto c = static_cast<unsigned char>(text[at + i]);
      if (d.found != Utf8Found::Character || isControl(d.code)) {
        appendEscaped(out, c);
      } else if (c == '\\') {
        out += "\\\\";
      } else {
        out += static_cast<char>(c);
      }
    }
    at += length;
  }
  return out;
}

}  // namespace host
