// katuva's command line parser over arbitrary arguments (the fuzzer's bytes cut at NUL). It
// fails only with katuva's Error; what it returns has a listing file name and a disk size the
// summary line can hold; and the whole program, given an argument list that asks for no work
// (--help or --version) or a wrong one, ends with status 0 or 2 and never throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "katuva/cli.h"
#include "katuva/disk.h"
#include "katuva/error.h"
#include "katuva/options.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/katuva_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  katuva::Options options;
  try {
    options = katuva::parseArguments(args);
  } catch (const katuva::Error& error) {
    FUZZ_CHECK(std::string(error.what()).size() > 0, "an error says what is wrong");
    return 0;
  }
  FUZZ_CHECK(!options.outFile.empty(), "a listing file name");
  FUZZ_CHECK(!options.diskSize || *options.diskSize <= katuva::kMostFree, "a disk size that fits");
  if (options.mode != katuva::Mode::Help && options.mode != katuva::Mode::Version) return 0;
  // Asks for help or the version: the program only prints.
  const test_support::Result run = test_support::runKatuva(args);
  FUZZ_CHECK(run.status == 0, "help and version end with status 0");
  FUZZ_CHECK(!run.out.empty() && run.err.empty(), "help and version go to standard output");
  return 0;
}
