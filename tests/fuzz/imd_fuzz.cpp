// The ImageDisk converter over arbitrary bytes: it either refuses the image with katuva's
// one-line error or returns the sectors, never more bytes than a floppy holds (so a small file
// describing a huge disk is refused before anything is allocated for it).
#include <cstddef>
#include <cstdint>
#include <string>

#include "katuva/error.h"
#include "katuva/kinds/imagedisk.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string imd(reinterpret_cast<const char*>(data), size);
  try {
    const std::string raw = katuva::imdToRaw(imd, "t.imd");
    FUZZ_CHECK(!raw.empty(), "an image read has sectors");
    FUZZ_CHECK(raw.size() <= (std::size_t{4} << 20), "no more bytes than a floppy holds");
  } catch (const katuva::Error& error) {
    const std::string message = error.what();
    FUZZ_CHECK(message.rfind("t.imd: ", 0) == 0, "errors name the image");
    FUZZ_CHECK(message.find('\n') == std::string::npos, "errors are one line");
  }
  return 0;
}
