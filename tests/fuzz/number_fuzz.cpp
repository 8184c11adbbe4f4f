// Reads arbitrary text as a number. The single reading is a finite float or "Overflow"; the
// exact reading a finite double or "Overflow", and it agrees with the single one; the number
// text of a value is short, reads back to the same value within single precision, and is
// the printed form (a blank or a minus sign, then no blank).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/format.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The value of a reading, or nothing when it failed with "Overflow"; any other failure stops.
template <typename Read>
auto readOrOverflow(Read read) -> std::optional<decltype(read())> {
  try {
    return read();
  } catch (const console::Failure& f) {
    FUZZ_CHECK(std::string_view(f.what()) == "Overflow", "the only failure is Overflow");
    return std::nullopt;
  }
}

// True when b is a within the precision of a 7-digit print of a float.
bool closeTo(float a, float b) {
  const float tolerance = std::max(std::fabs(a) * 1e-6f, 1e-44f);
  return std::fabs(a - b) <= tolerance;
}

// The number text of v is short, printed with a sign place, and reads back to v.
void checkNumberText(float v) {
  const std::string text = console::numberText(v);
  FUZZ_CHECK(!text.empty() && text.size() <= 14, "a number text is short");
  FUZZ_CHECK(text[0] == ' ' || text[0] == '-', "a sign place first");
  FUZZ_CHECK(text.find(' ', 1) == std::string::npos, "no blank after the sign place");
  FUZZ_CHECK((text[0] == '-') == (v < 0), "the minus sign for negative values only");
  const std::optional<float> back = readOrOverflow([&] { return console::numberFromText(text); });
  FUZZ_CHECK(back.has_value(), "a number text reads back without overflow");
  FUZZ_CHECK(closeTo(v, *back), "a number text reads back to its value");
  FUZZ_CHECK(console::numericItem(v) == text + " ", "the print item is the text and a blank");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<float> single = readOrOverflow([&] { return console::numberFromText(text); });
  const std::optional<double> exact =
      readOrOverflow([&] { return console::numberFromTextExact(text); });
  if (exact) FUZZ_CHECK(std::isfinite(*exact), "the exact reading is finite");
  if (single) {
    FUZZ_CHECK(std::isfinite(*single), "the single reading is finite");
    FUZZ_CHECK(exact.has_value(), "no overflow in double where single precision holds");
    FUZZ_CHECK(closeTo(static_cast<float>(*exact), *single), "the two readings agree");
    checkNumberText(*single);
  }
  // The number text of the float that the first four bytes make, whatever its value.
  if (size >= 4) {
    float raw;
    std::memcpy(&raw, data, sizeof raw);
    if (std::isfinite(raw)) checkNumberText(raw);
  }
  return 0;
}
