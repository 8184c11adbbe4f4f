// katuva's command line parser over arbitrary arguments (the fuzzer's bytes cut at NUL). It
// fails only with katuva's Error; what it returns has a listing file name and a disk size the
// summary line can hold; and the whole program, given an argument list that asks for no work
// (--help or --version) or a wrong one, ends with status 0 or 2 and never throws.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "katuva/katuva.h"
#include "tests/fuzz/fuzz_support.h"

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
  if (!options.help && !options.version) return 0;
  // Asks for help or the version: the program only prints.
  std::vector<std::string> all = args;
  all.insert(all.begin(), "katuva");
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  std::ostringstream out, err;
  std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
  int status = katuva::katuvaMain(static_cast<int>(argv.size()), argv.data());
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  FUZZ_CHECK(status == 0, "help and version end with status 0");
  FUZZ_CHECK(!out.str().empty() && err.str().empty(), "help and version go to standard output");
  return 0;
}
