// Small fixtures shared by the catalogue tests: a temporary folder, listing files with CR LF
// line ends, and a run on the test console started without the introduction.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/run.h"
#include "console/test_backend.h"
#include "tests/support/support.h"

namespace catalog_test {

using test_support::readBytes;
using test_support::TempDir;
using test_support::writeBytes;

// Writes lines to path, each ended by CR LF.
inline void writeListing(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

// An analyser run on a test console whose files live in a temporary folder, with the run
// constants set as after the introduction (colour scheme 15 on 0, screen shade 0).
struct TestRun {
  TempDir dir;
  console::TestConsole tc{dir.path};
  catalog::RunState st{*tc.con};
  TestRun() { catalog::setRunConstants(st); }
  console::Console& con() { return *tc.con; }
  console::TestBackend& keys() { return *tc.keys; }
  // Writes the listing file LIST.TEM of the run's folder.
  void listing(const std::vector<std::string>& lines) { writeListing(dir.file("LIST.TEM"), lines); }
  // Writes LIST.TEM, creates the store as the option dialogue does and reads the listing.
  // Returns the entry the reader hands over to.
  catalog::StepEntry load(const std::vector<std::string>& lines) {
    listing(lines);
    catalog::createStore(con(), st.store, st.settings.workName);
    return catalog::readListing(st);
  }
};

// A row of the screen as 80 characters.
inline std::string row80(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

}  // namespace catalog_test
