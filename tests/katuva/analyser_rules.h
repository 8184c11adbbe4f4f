// The analysers' reading rules for a listing line, written out again for the tests: the line
// without its leading blanks, the zero fill of a short file count, and the numeric value.
#pragma once

#include <cstdint>
#include <string>

namespace katuva_test {

// Columns a..b (1-based, inclusive) of `line`; shorter when the line ends before b.
inline std::string cols(const std::string& line, std::size_t a, std::size_t b) {
  if (a > line.size()) return "";
  return line.substr(a - 1, b - a + 1);
}

// The line as the reader keeps it: leading blanks removed; if "File(s)" stands at position P
// with 1 <= P <= 4, 5 - P zeros put in front; padded with blanks to 40 characters.
inline std::string readerView(const std::string& line) {
  std::size_t first = line.find_first_not_of(' ');
  std::string item = first == std::string::npos ? "" : line.substr(first);
  std::size_t found = item.find("File(s)");
  if (found != std::string::npos) {
    std::size_t p = found + 1;
    if (p >= 1 && p <= 4) item = std::string(5 - p, '0') + item;
  }
  if (item.size() <= 39) item += std::string(40 - item.size(), ' ');
  return item;
}

// The number a text begins with, leading blanks skipped, stopped at the first non-digit.
inline std::uint64_t valueOf(const std::string& text) {
  std::size_t at = text.find_first_not_of(' ');
  std::uint64_t value = 0;
  while (at != std::string::npos && at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    ++at;
  }
  return value;
}

}  // namespace katuva_test
