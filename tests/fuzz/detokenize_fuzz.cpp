// The reader of the BASIC's saved program files over arbitrary bytes after the mark of a
// tokenized (0xFF) and of a protected (0xFE) file. Either the file is refused, with a reason
// of plain characters short enough for the screen's line and no line, or every line is text
// that reads back as lines: the line number (at most 65535) and a blank first, no byte 0, CR
// or 26 anywhere; the listing is bounded by ten characters per byte of the file. A program
// and its protected form (enciphered by the tests' writer) list alike.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tests/xref/basic_writer.h"
#include "xref/tokenized.h"

namespace {

constexpr size_t kReasonWidth = 80 - 21;  // the screen's row after "not a BASIC program: "

void checkListing(const xref::Listing& listing, size_t fileSize) {
  if (!listing.refusal.empty()) {
    FUZZ_CHECK(listing.lines.empty(), "a refused file has no lines");
    FUZZ_CHECK(listing.refusal.size() <= kReasonWidth, "the reason fits the screen's line");
    for (const char c : listing.refusal) {
      FUZZ_CHECK(c >= ' ' && c < 127, "the reason is plain characters");
    }
    return;
  }
  size_t total = 0;
  for (const std::string& line : listing.lines) {
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    FUZZ_CHECK(digits >= 1 && digits <= 5, "a line starts with its line number");
    FUZZ_CHECK(std::stoul(line.substr(0, digits)) <= 65535, "the number fits 16 bits");
    FUZZ_CHECK(digits < line.size() && line[digits] == ' ', "a blank after the number");
    FUZZ_CHECK(line.find_first_of(std::string("\0\r\x1a", 3)) == std::string::npos,
               "no byte 0, CR or 26 in a line");
    total += line.size() + 2;
  }
  FUZZ_CHECK(total <= 10 * fileSize + 16, "the listing is bounded by the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string tokenized = std::string(1, '\xFF') + bytes;
  const xref::Listing listing = xref::listSavedProgram(tokenized);
  checkListing(listing, tokenized.size());
  const std::string asProtected = std::string(1, '\xFE') + bytes;
  checkListing(xref::listSavedProgram(asProtected), asProtected.size());
  const xref::Listing deciphered =
      xref::listSavedProgram(std::string(1, '\xFE') + xref::testing::protect(bytes));
  FUZZ_CHECK(deciphered.lines == listing.lines && deciphered.refusal == listing.refusal,
             "a program and its protected form list alike");
  return 0;
}
