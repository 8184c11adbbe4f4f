// katuva find's pattern matcher over arbitrary patterns and names: it never fails, "*" and
// "*.*" match every name, a pattern without wildcards matches the name it is part of, and case
// never matters.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "katuva/find.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // pattern, name and extension parted by NUL bytes
  const std::size_t first = bytes.find('\0');
  const std::size_t second = first == std::string::npos ? first : bytes.find('\0', first + 1);
  const std::string pattern = bytes.substr(0, first);
  const std::string name =
      first == std::string::npos ? "" : bytes.substr(first + 1, second - first - 1);
  const std::string ext = second == std::string::npos ? "" : bytes.substr(second + 1, 3);
  const bool hit = katuva::matchesPattern(pattern, name, ext);
  std::string lower = pattern;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  FUZZ_CHECK(katuva::matchesPattern(lower, name, ext) == hit, "case never matters");
  FUZZ_CHECK(katuva::matchesPattern("*", name, ext), "* matches every name");
  FUZZ_CHECK(katuva::matchesPattern("*.*", name, ext), "*.* matches every name");
  if (!name.empty() && name.find_first_of("*?") == std::string::npos) {
    FUZZ_CHECK(katuva::matchesPattern(name, name, ext), "a name matches itself as plain text");
  }
  std::string line = name.substr(0, 8);
  line.resize(9, ' ');
  line += ext;
  std::string entryName, entryExt;
  (void)katuva::entryName(line, entryName, entryExt);
  FUZZ_CHECK(entryName.size() <= 8 && entryExt.size() <= 3, "an entry's name fits its columns");
  const std::string field = katuva::csvField(bytes);
  FUZZ_CHECK(field == bytes || (field.front() == '"' && field.back() == '"'),
             "a CSV field is the text or the text quoted");
  return 0;
}
