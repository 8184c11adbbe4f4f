// The record store of the edition linked in: appending, the work file byte for byte (KATUVC),
// lookup, record texts and the tables.
#include "catalog/store.h"

#include <gtest/gtest.h>

#include <string>

#include "catalog/run.h"
#include "tests/catalog/store_support.h"

namespace {

using catalog::Edition;
using catalog::kEdition;
using catalog_test::kHeader;
using catalog_test::kLine40;
using catalog_test::kLong45;
using catalog_test::Store;
using catalog_test::TestRun;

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
  r.con().open(1, "LIST.TEM", console::FileMode::Input);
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
  EXPECT_THROW(append(kLine40, 1, 1), console::Failure);
  catalog::openForLookup(r.con(), store, r.st.settings.workName);
  EXPECT_EQ(text(capacity), kLine40);
  if (kEdition == Edition::Katuvc) {
    EXPECT_EQ(workFile().size(), static_cast<size_t>(capacity) * 42 + 1);
  }
}

}  // namespace
