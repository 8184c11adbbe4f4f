// Helpers of the katuva tests: a temporary folder, a whole katuva run in-process with its output
// streams captured, files of a given size and time, and the FAT tools that make images.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "katuva/katuva.h"

namespace katuva_test {

namespace fs = std::filesystem;

// A temporary folder, removed with everything in it at the end of the test.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "katuva-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// What a run printed and returned.
struct Result {
  int status;       // exit status
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs katuva with `args` (after the program name), capturing its output streams.
inline Result runKatuva(std::vector<std::string> args) {
  args.insert(args.begin(), "katuva");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  std::ostringstream out, err;
  std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
  int status = katuva::katuvaMain(static_cast<int>(argv.size()), argv.data());
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  return {status, out.str(), err.str()};
}

// Writes a file of `size` bytes ("x" repeated).
inline void writeFile(const fs::path& path, std::size_t size) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// The whole content of a file ("" when missing).
inline std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets a file's modification time to a local date and time.
inline void setTime(const fs::path& path, int year, int month, int day, int hour, int minute) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The start of every fixture command line: mkfs.fat lives in /usr/sbin, which a normal user's
// PATH often lacks, and mtools is not to check the images' geometry.
inline const std::string kFixtureSetUp =
    "export PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1; ";

// True when the FAT tools the image tests need are installed.
inline bool haveFatTools() {
  return std::system((kFixtureSetUp +
                      "command -v mkfs.fat >/dev/null 2>&1 && command -v mcopy >/dev/null 2>&1")
                         .c_str()) == 0;
}

// Runs a shell command line for building a fixture; fails the test when it fails.
inline void shell(const std::string& command) {
  ASSERT_EQ(std::system((kFixtureSetUp + "{ " + command + "; } >/dev/null 2>&1").c_str()), 0)
      << command;
}

}  // namespace katuva_test
