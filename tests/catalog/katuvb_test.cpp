// The cases of KATUVB alone, built only into its test program: texts kept whole in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/run.h"
#include "tests/catalog/analysis_support.h"

namespace {

using analysis_test::Analysis;
using analysis_test::askSort;
using analysis_test::sortOrder;

TEST(TwoFieldSort, JoinedKeysCompareAsOneText) {
  // Field 1 is columns 40 to 42, field 2 column 1: record 2 gives "x" + "z", record 3 (41
  // characters) "xy" + "b"; "xyb" comes before "xz".
  Analysis a;
  a.disk("Disk #  1", {"z" + std::string(38, '.') + "x", "b" + std::string(38, '.') + "xy"});
  askSort(a, 40, 42, 1, 1);
  catalog::sortEntry(a.st);
  EXPECT_EQ(sortOrder(a), (std::vector<int>{1, 3, 2}));
}

}  // namespace
