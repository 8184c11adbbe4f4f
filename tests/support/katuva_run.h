// A whole katuva run in-process with its output streams captured, for the katuva tests, the
// analysers' tests of its listings and the fuzzing harnesses (no test framework).
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "katuva/cli.h"

namespace test_support {

// What a run printed and returned.
struct Result {
  int status;       // exit status
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs katuva with args (after the program name), capturing its output streams.
inline Result runKatuva(std::vector<std::string> args) {
  args.insert(args.begin(), "katuva");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  std::ostringstream out, err;
  std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
  const int status = katuva::katuvaMain(static_cast<int>(argv.size()), argv.data());
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  return {status, out.str(), err.str()};
}

}  // namespace test_support
