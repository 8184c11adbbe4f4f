// Helpers of the katuva tests: the fixtures of tests/support (a temporary folder, files of a
// given size and time, a whole katuva run in-process), and the FAT tools that make images.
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

#include "tests/support/files.h"
#include "tests/support/katuva_run.h"

namespace katuva_test {

namespace fs = std::filesystem;

using test_support::readBytes;
using test_support::Result;
using test_support::runKatuva;
using test_support::setTime;
using test_support::TempDir;
using test_support::writeSizedFile;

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
