// The record store of the edition linked in: appending, the work file byte for byte (KATUVC),
// lookup, record texts and the tables.
#include "catalog/store.h"

#include <gtest/gtest.h>

#include <string>

#include "catalog/run.h"
#include "tests/catalog/support.h"

namespace {

using catalog::Edition;
using catalog::kEdition;
using catalog_test::TestRun;

const std::string kHeader = "Disk #  1";  // disk 1 without a volume name
const std::string kLong45 = "LONGNAME TXT    12345  12-07-85  12:00a 12345";
const std::string kLine40 = "SHORT    TXT        9  01-01-86   1:00p ";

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

TEST_F(Store, AppendNumbersRecordsAndFillsTheTables) {
  EXPECT_EQ(catalog::recordCount(store), 0);
  EXPECT_EQ(append(kHeader, 1, 0), 1);
  EXPECT_EQ(append(kLine40, 1, 1), 2);
  EXPECT_EQ(append(kLine40, 1, 2), 3);
  EXPECT_EQ(append(kLine40, 1, 3), 4);
  EXPECT_EQ(append(kLine40, 1, 604), 5);
  EXPECT_EQ(catalog::recordCount(store), 5);
  const int entries[] = {0, 1, 2, 3, 604};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(store.headerLink[k], 1) << k;
    EXPECT_EQ(store.entryNumber[k], entries[k - 1]) << k;
  }
}

TEST_F(Store, TextsReadBackCutOrPaddedByEdition) {
  append(kHeader, 1, 0);
  append(kLong45, 1, 1);
  append(kLine40, 1, 2);
  catalog::openForLookup(r.con(), store, r.st.settings.workName);
  if (kEdition == Edition::Katuvc) {
    EXPECT_EQ(text(1), kHeader + std::string(31, ' '));
    EXPECT_EQ(text(2), kLong45.substr(0, 40));
  } else {
    EXPECT_EQ(text(1), kHeader);
    EXPECT_EQ(text(2), kLong45);
  }
  EXPECT_EQ(text(3), kLine40);
}

TEST_F(Store, WorkFileHoldsFortyTwoBytesARecordAndTheEndByte) {
  if (kEdition != Edition::Katuvc) GTEST_SKIP() << "KATUVB keeps its texts in memory";
  append(kHeader, 1, 0);
  append(kLong45, 1, 1);
  append(kLine40, 1, 2);
  catalog::openForLookup(r.con(), store, r.st.settings.workName);
  const std::string expected = "Disk #  1" + std::string(31, ' ') + "\r\n" +
                               "LONGNAME TXT    12345  12-07-85  12:00a \r\n" + kLine40 + "\r\n" +
                               "\x1a";
  EXPECT_EQ(workFile(), expected);
  EXPECT_EQ(workFile().size(), 3u * 42 + 1);
}

TEST_F(Store, LookupViewsOfTwoRecordsAreValidTogether) {
  append(kHeader, 1, 0);
  append(kLine40, 1, 1);
  catalog::openForLookup(r.con(), store, r.st.settings.workName);
  std::string_view a = catalog::recordText(r.con(), store, 1);
  std::string_view b = catalog::recordText(r.con(), store, 2);
  EXPECT_EQ(b, kLine40);
  EXPECT_EQ(a.substr(0, 9), kHeader);
}

TEST_F(Store, LookupClosesTheListingInTheWorkFileEdition) {
  catalog_test::writeListing(r.dir.file("LIST.TEM"), {""});
  r.con().open(1, "LIST.TEM", dos::FileMode::Input);
  append(kHeader, 1, 0);
  catalog::openForLookup(r.con(), store, r.st.settings.workName);
  EXPECT_EQ(r.con().files().isOpen(1), kEdition == Edition::Katuvb);
  EXPECT_EQ(r.con().files().isOpen(3), kEdition == Edition::Katuvc);
  EXPECT_EQ(text(1).substr(0, 9), kHeader);  // lookup may be entered again
  catalog::openForLookup(r.con(), store, r.st.settings.workName);
  EXPECT_EQ(text(1).substr(0, 9), kHeader);
}

TEST_F(Store, CreatingAgainStartsAnEmptyStore) {
  append(kHeader, 1, 0);
  append(kLine40, 1, 1);
  catalog::openForLookup(r.con(), store, r.st.settings.workName);
  catalog::createStore(r.con(), store, r.st.settings.workName);
  EXPECT_EQ(catalog::recordCount(store), 0);
  EXPECT_EQ(append(kLine40, 2, 7), 1);
  catalog::openForLookup(r.con(), store, r.st.settings.workName);
  EXPECT_EQ(text(1), kLine40);
  EXPECT_EQ(store.headerLink[1], 2);
  EXPECT_EQ(store.entryNumber[1], 7);
  if (kEdition == Edition::Katuvc) {
    EXPECT_EQ(workFile(), kLine40 + "\r\n\x1a");
  }
}

TEST_F(Store, HoldsRecordsUpToItsCapacity) {
  const int capacity = catalog::edition().capacity;
  EXPECT_EQ(capacity, kEdition == Edition::Katuvc ? 3300 : 1000);
  for (int k = 1; k <= capacity; ++k) append(kLine40, 1, 1);
  EXPECT_EQ(catalog::recordCount(store), capacity);
  EXPECT_THROW(append(kLine40, 1, 1), dos::Failure);
  catalog::openForLookup(r.con(), store, r.st.settings.workName);
  EXPECT_EQ(text(capacity), kLine40);
  if (kEdition == Edition::Katuvc) {
    EXPECT_EQ(workFile().size(), static_cast<size_t>(capacity) * 42 + 1);
  }
}

}  // namespace
