// Fixtures for listings read back by the analyser this binary is built with: katuva run
// in-process, shell commands that build images, and the disk summary table of a whole run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/run.h"
#include "catalog/store.h"
#include "console/test_backend.h"
#include "katuva/check.h"
#include "katuva/disk.h"
#include "katuva/listing.h"
#include "tests/katuva/katuva_support.h"
#include "tests/support/support.h"

namespace read_test {

using test_support::readBytes;
using test_support::TempDir;
using test_support::writeBytes;

// A katuva run in-process with its output streams captured.
using test_support::Result;
using test_support::runKatuva;

// True when every program named is installed (on PATH or in the system folders).
inline bool haveTools(const std::vector<std::string>& programs) {
  for (const std::string& program : programs) {
    std::string check = "PATH=\"$PATH:/usr/sbin:/sbin\" command -v " + program + " >/dev/null 2>&1";
    if (std::system(check.c_str()) != 0) return false;
  }
  return true;
}

// Runs a shell command line that builds a fixture; fails the test when it fails.
inline void shell(const std::string& command) {
  std::string line = "export MTOOLS_SKIP_CHECK=1 LC_ALL=C PATH=\"$PATH:/usr/sbin:/sbin\"; (" +
                     command + ") >/dev/null 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0) << command;
}

// One row of the analyser's disk summary.
struct Row {
  std::uint64_t freeBytes = 0;  // "Free"
  std::uint64_t usedBytes = 0;  // "Used"
  std::uint64_t records = 0;    // "Records"
  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "{free " << row.freeBytes << ", used " << row.usedBytes << ", records "
             << row.records << "}";
}

// What the analyser prints for the listing file `listing`: a whole run on the test console,
// printer on, the combinations report when `combinations`, every other step answered N.
inline std::string printedReport(const std::string& listing, bool combinations) {
  TempDir dir;
  writeBytes(dir.file("LIST.TEM"), listing);
  console::TestConsole tc(dir.path);
  tc.keys->answer("");  // the introduction's closing prompt
  tc.keys->answer("");  // input file LIST.TEM
  if (catalog::kEdition == catalog::Edition::Katuvc) tc.keys->answer("");  // work file
  for (const char* a : {"Y", "", combinations ? "Y" : "N", "N", "N", "N"}) tc.keys->answer(a);
  catalog::runAnalyser(*tc.con);
  EXPECT_FALSE(tc.keys->keysLeft());
  return tc.printer;
}

// The rows of the disk summary table the analyser prints for the listing file `listing`.
inline std::vector<Row> summaryRows(const std::string& listing) {
  const std::string printed = printedReport(listing, false);
  std::vector<Row> rows;
  std::istringstream lines(printed);
  std::string line;
  bool inTable = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "     Disk     Free     Used  Records") {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (line.rfind("____", 0) == 0) break;
    std::istringstream fields(line);
    std::uint64_t disk = 0;
    Row row;
    EXPECT_TRUE(fields >> disk >> row.freeBytes >> row.usedBytes >> row.records) << line;
    EXPECT_EQ(disk, rows.size() + 1) << line;
    rows.push_back(row);
  }
  EXPECT_TRUE(inTable) << printed;
  return rows;
}

}  // namespace read_test
