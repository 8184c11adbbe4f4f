// Fixtures of the record store tests: a store created as the option dialogue does, and texts
// of a header, a long line and a line of 40 characters.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "catalog/run.h"
#include "catalog/store.h"
#include "tests/catalog/support.h"

namespace catalog_test {

inline const std::string kHeader = "Disk #  1";  // disk 1 without a volume name
inline const std::string kLong45 = "LONGNAME TXT    12345  12-07-85  12:00a 12345";
inline const std::string kLine40 = "SHORT    TXT        9  01-01-86   1:00p ";

// A store created as the option dialogue does, in the run's folder.
struct Store : ::testing::Test {
  TestRun r;
  catalog::RecordStore& store = r.st.store;
  void SetUp() override { catalog::createStore(r.con(), store, r.st.settings.workName); }
  int append(const std::string& text, int link, int entry) {
    return catalog::appendRecord(r.con(), store, text, static_cast<int16_t>(link),
                                 static_cast<int16_t>(entry));
  }
  std::string text(int k) { return std::string(catalog::recordText(r.con(), store, k)); }
  std::string workFile() { return catalog_test::readBytes(r.dir.file("RAMLIST.TEM")); }
};

}  // namespace catalog_test
