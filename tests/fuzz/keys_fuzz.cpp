// The key decoder over arbitrary byte streams cut into arbitrary pieces with arbitrary time
// steps between them. Every key is one character other than code 0, or two with the first of
// code 0; there are never more keys than bytes, nor more Esc keys than Esc bytes; a held
// sequence always settles within the timeout. When no step reaches the timeout, cutting the
// stream into pieces changes nothing: the keys are those of the whole stream fed at once, so
// no half-read sequence ever leaks its bytes as keys.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Checks one decoded key.
void checkKey(const std::string& key) {
  FUZZ_CHECK(key.size() == 1 || key.size() == 2, "a key is one or two characters");
  if (key.size() == 1) FUZZ_CHECK(key[0] != '\0', "a one-character key is not code 0");
  if (key.size() == 2) FUZZ_CHECK(key[0] == '\0', "a two-character key starts with code 0");
}

// Takes every waiting key into keys, checking each.
void drain(console::KeyDecoder& d, std::vector<std::string>& keys) {
  while (d.hasKey()) {
    std::string key = d.take();
    checkKey(key);
    keys.push_back(std::move(key));
  }
  FUZZ_CHECK(d.take().empty(), "no key left after the last");
}

// The keys of the whole stream fed in one piece and then finished.
std::vector<std::string> keysAtOnce(std::string_view stream) {
  console::KeyDecoder d;
  std::vector<std::string> keys;
  d.feed(stream, 0);
  d.finish();
  drain(d, keys);
  return keys;
}

size_t count(const std::vector<std::string>& keys, const std::string& key) {
  size_t n = 0;
  for (const std::string& k : keys) n += k == key;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each piece: a control byte (low 4 bits: length 0-15, high 4 bits: time step), then the
  // piece's bytes. Steps 0-11 are 0-33 ms, below the timeout; 12-15 are 40, 41, 100, 1000 ms.
  static const long kSteps[16] = {0, 1, 3, 6, 9, 12, 15, 19, 23, 27, 30, 33, 40, 41, 100, 1000};
  fuzz::Bytes in{data, size};
  console::KeyDecoder d;
  std::vector<std::string> keys;
  std::string stream;
  long now = 0;
  long lastFed = 0;       // when the last non-empty piece came
  bool timedOut = false;  // the timeout ran out at some point while bytes may have been held
  while (!in.empty()) {
    const uint8_t control = in.byte();
    now += kSteps[control >> 4];
    timedOut = timedOut || now - lastFed >= console::KeyDecoder::kEscTimeoutMs;
    const std::string piece = in.text(control & 15);
    if (control & 1) d.expire(now);
    d.feed(piece, now);
    if (!piece.empty()) lastFed = now;
    stream += piece;
    const long wait = d.msUntilExpiry(now);
    FUZZ_CHECK(d.holding() ? wait >= 0 && wait <= console::KeyDecoder::kEscTimeoutMs : wait == -1,
               "the time until a held sequence settles");
    drain(d, keys);
  }
  d.expire(now + console::KeyDecoder::kEscTimeoutMs);
  FUZZ_CHECK(!d.holding(), "a held sequence settles when the timeout has passed");
  drain(d, keys);

  FUZZ_CHECK(keys.size() <= stream.size(), "no more keys than bytes");
  FUZZ_CHECK(
      count(keys, "\x1b") <= static_cast<size_t>(std::count(stream.begin(), stream.end(), '\x1b')),
      "no more Esc keys than Esc bytes");
  // A held sequence longer than 256 bytes is dropped as garbage where the pieces cut it, so
  // only streams below that length are compared with the stream fed at once.
  if (!timedOut && stream.size() <= 256) {
    FUZZ_CHECK(keys == keysAtOnce(stream), "the keys do not depend on how the stream is cut");
  }
  return 0;
}
