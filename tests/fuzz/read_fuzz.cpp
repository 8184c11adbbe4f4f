// Reads arbitrary bytes as a sequential input file three ways: item by item to the end, line
// by line to the end, and mixing the two as the bytes' own bits choose. Every read must take
// at least one byte, so a file of n bytes gives at most n reads; no result holds a NUL, the
// end-of-file byte or the line end in force; a line is at most 255 characters; a read before
// the end never fails, and a read at the end is "Input past end".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kFile = 1;
constexpr size_t kMaxLine = 255;

enum class Read { Item, Line };

// The rules every text a read returns keeps; lfLines: the file has no CR, so LF ends lines.
void checkResult(const std::string& s, Read kind, bool lfLines) {
  FUZZ_CHECK(s.find('\0') == std::string::npos, "no NUL in a read");
  FUZZ_CHECK(s.find('\x1a') == std::string::npos, "no end-of-file byte in a read");
  FUZZ_CHECK(s.find('\r') == std::string::npos, "no CR in a read");
  if (lfLines) FUZZ_CHECK(s.find('\n') == std::string::npos, "no LF in a read of a LF file");
  if (kind == Read::Line) FUZZ_CHECK(s.size() <= kMaxLine, "a line is at most 255 characters");
}

// A read once the end-of-file test said true must fail with "Input past end".
void checkPastEnd(console::FileTable& files, Read kind) {
  try {
    if (kind == Read::Item)
      files.readItem(kFile);
    else
      files.readLine(kFile);
  } catch (const console::Failure& f) {
    FUZZ_CHECK(std::string_view(f.what()) == "Input past end", "a read at the end");
    return;
  }
  FUZZ_CHECK(false, "a read at the end fails");
}

// Reads the file to its end; pick(i) says what the i-th read is.
template <typename Pick>
void readAll(console::FileTable& files, size_t size, bool lfLines, Pick pick) {
  files.open(kFile, "FUZZ.TXT", console::FileMode::Input, 128);
  size_t reads = 0;
  Read last = Read::Line;
  while (!files.eof(kFile)) {
    FUZZ_CHECK(++reads <= size, "every read takes at least one byte");
    last = pick(reads);
    std::string s = last == Read::Item ? files.readItem(kFile) : files.readLine(kFile);
    checkResult(s, last, lfLines);
  }
  checkPastEnd(files, last);
  files.close(kFile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto& dir = fuzz::scratch();
  fuzz::writeFile(dir.file("FUZZ.TXT"), bytes);
  const bool lfLines = bytes.find('\r') == std::string::npos;

  console::HostNames names;
  names.currentDir = dir.path;
  std::string printed;
  console::Printer printer("LPT1.PRN", &printed);
  console::FileTable files(names, printer);

  readAll(files, size, lfLines, [](size_t) { return Read::Item; });
  readAll(files, size, lfLines, [](size_t) { return Read::Line; });
  readAll(files, size, lfLines, [&](size_t i) {
    const uint8_t b = data[(i / 8) % size];
    return (b >> (i % 8)) & 1 ? Read::Line : Read::Item;
  });
  return 0;
}
