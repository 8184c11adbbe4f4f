// katuva --check's reading of arbitrary listing files: it never fails, numbers no more disks
// than it gives labels for, puts every finding on a line of the file, and sorts them by line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "katuva/check.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> labels;
  std::vector<katuva::CheckFinding> found = katuva::checkListing(text, &labels);
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n' || c == '\r';
  std::size_t last = 0;
  for (const katuva::CheckFinding& finding : found) {
    FUZZ_CHECK(finding.disk >= 0 && static_cast<std::size_t>(finding.disk) <= labels.size(),
               "a finding's disk is one of the disks");
    FUZZ_CHECK(finding.line >= 1 && finding.line <= lines, "a finding is on a line of the file");
    FUZZ_CHECK(finding.line >= last, "findings in line order");
    FUZZ_CHECK(!finding.what.empty(), "a finding says what");
    last = finding.line;
  }
  return 0;
}
