// Small helpers shared by the fuzzing harnesses: a check that stops the run with a message,
// a scratch folder that lives as long as the harness process, and a reader of typed values
// from the front of the fuzzer's bytes.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/files.h"

namespace fuzz {

// Stops the harness with the broken rule when cond is false; libFuzzer then saves the input.
#define FUZZ_CHECK(cond, what)                                                            \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "invariant broken: %s (%s) at %s:%d\n", what, #cond, __FILE__, \
                   __LINE__);                                                             \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

// The one scratch folder of this process, for the files the harness writes; removed when the
// process ends normally.
inline const test_support::TempDir& scratch() {
  static const test_support::TempDir dir;
  if (dir.path.empty()) {
    std::perror("mkdtemp");
    std::abort();
  }
  return dir;
}

// Writes bytes to the host file path, replacing it.
inline void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Takes typed values from the front of the fuzzer's bytes; past the end every value is 0.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;

  bool empty() const { return pos >= size; }
  size_t left() const { return empty() ? 0 : size - pos; }
  uint8_t byte() { return empty() ? 0 : data[pos++]; }
  uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  // Up to n bytes as text.
  std::string text(size_t n) {
    n = std::min(n, left());
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return s;
  }
  // The 8 bytes of a double (missing bytes are 0).
  double rawDouble() {
    uint8_t b[8] = {};
    for (uint8_t& x : b) x = byte();
    double v;
    std::memcpy(&v, b, sizeof v);
    return v;
  }
  std::string rest() { return text(left()); }
};

}  // namespace fuzz
