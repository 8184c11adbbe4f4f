// UTF-8: the one decoder of the suite (typed keys, host names, text escaped for messages, the
// terminal's character set) and the encoder of the glyph table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// What decode found at the start of its text.
enum class Utf8Found {
  Character,   // a whole character of `length` bytes
  Incomplete,  // the start of a character whose other bytes have not come yet
  Invalid,     // `length` bytes that are no character: a stray continuation byte, a lead byte
               // that no sequence starts with, an overlong form, a surrogate or a value beyond
               // U+10FFFF, or a sequence broken off by a byte that does not continue it
};

struct Utf8Decoded {
  Utf8Found found = Utf8Found::Invalid;
  std::size_t length = 1;  // bytes taken (Character, Invalid); 0 for Incomplete
  char32_t code = 0;       // the character (Character)
};

// Decodes the character at the start of text (which must not be empty). A broken-off sequence
// is Invalid over the bytes before the one that breaks it; an overlong form, a surrogate or a
// value beyond U+10FFFF over its whole length.
Utf8Decoded decodeUtf8(std::string_view text);

// The UTF-8 form of a character.
std::string encodeUtf8(char32_t code);

}  // namespace host
