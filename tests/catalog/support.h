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

namespace catalog_test {

// A fresh folder under /tmp, removed with its contents when the fixture ends.
struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "catalog.XXXXXX").string();
    path = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The host path of a file in the folder.
  std::string file(std::string_view name) const { return path + "/" + std::string(name); }
};

// Writes lines to path, each ended by CR LF.
inline void writeListing(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

// The bytes of a host file ("" when it is missing).
inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An analyser run on a test console whose files live in a temporary folder, with the run
// constants set as after the introduction (colour scheme 15 on 0, screen shade 0).
struct TestRun {
  TempDir dir;
  dos::TestConsole tc{dir.path};
  catalog::RunState st{*tc.con};
  TestRun() { catalog::setRunConstants(st); }
  dos::Console& con() { return *tc.con; }
  dos::TestBackend& keys() { return *tc.keys; }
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

}  // namespace catalog_test
