// The test of -o FILE over arbitrary bytes: it never fails; what it takes for a listing file
// holds no NUL or other control byte but tabs and line ends, nothing after a byte 26, and no
// line over 255 characters; a refusal quotes at most 80 characters of the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "katuva/listing_walk.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string reason = katuva::notAListingFile(bytes);
  if (reason.empty()) {
    const std::size_t z = bytes.find('\x1a');
    FUZZ_CHECK(z == std::string::npos || z + 1 == bytes.size(), "nothing after a byte 26");
    std::size_t length = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == '\r' || c == '\n') {
        length = 0;
        continue;
      }
      FUZZ_CHECK(c >= 0x20 || c == '\t' || (c == 0x1a && i + 1 == bytes.size()),
                 "no control bytes in a listing file");
      FUZZ_CHECK(c != 0x7f, "no DEL in a listing file");
      FUZZ_CHECK(++length <= 255 + (c == 0x1a), "no line over 255 characters");
    }
  } else {
    FUZZ_CHECK(reason.size() < 200, "a refusal quotes a line cut short");
  }
  std::size_t lines = 0, last = 0;
  katuva::ListingWalker walker([&](const katuva::WalkLine& line) {
    ++lines;
    FUZZ_CHECK(line.number == lines, "lines are told in order");
    FUZZ_CHECK(
        line.begin >= last && line.end <= bytes.size() && line.begin + line.length <= line.end,
        "a line lies within the bytes, after the one before");
    FUZZ_CHECK(line.text.size() <= katuva::kKeptBytes, "a line is kept to its first bytes");
    last = line.end;
  });
  walker.feed(bytes.substr(0, size / 2));
  walker.feed(bytes.substr(size / 2));
  walker.finish();
  return 0;
}
