// Fixtures of the option dialogue tests: the answers of one dialogue and a run after it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/run.h"
#include "tests/catalog/support.h"

namespace catalog_test {

// Types the answers of one dialogue: the file names (the work file name only in KATUVC), then
// the rest as given.
inline void answerDialogue(TestRun& r, const std::string& input, const std::string& work,
                           const std::vector<std::string>& rest) {
  r.keys().answer(input);
  if (catalog::kEdition == catalog::Edition::Katuvc) r.keys().answer(work);
  for (const std::string& a : rest) r.keys().answer(a);
}

// The run after one dialogue on the default listing.
struct Dialogue : ::testing::Test {
  TestRun r;
  void SetUp() override { r.listing({"", " Volume in drive A is X", ""}); }
  catalog::StepEntry run() { return catalog::restart(r.st); }
};

}  // namespace catalog_test
