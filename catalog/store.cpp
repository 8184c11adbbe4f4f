// The record store's tables, shared by both editions; the texts go to the edition's storage.
#include "catalog/store.h"

#include "catalog/edition.h"

namespace catalog {

void initStore(RecordStore& store) {
  store.capacity = edition().capacity;
  store.count = 0;
  store.headerLink.assign(store.capacity + 1, 0);
  store.entryNumber.assign(store.capacity + 1, 0);
  store.sortIndex.assign(store.capacity + 1, 0);
  initTexts(store);
}

void createStore(console::Console& con, RecordStore& store, const std::string& workName) {
  createTexts(con, store, workName);
  store.count = 0;
}

int appendRecord(console::Console& con, RecordStore& store, std::string_view text,
                 int16_t headerLink, int16_t entryNumber) {
  if (store.count >= store.capacity) throw console::Failure("Subscript out of range");
  int k = ++store.count;
  store.headerLink[k] = headerLink;
  store.entryNumber[k] = entryNumber;
  appendText(con, store, k, text);
  return k;
}

void openForLookup(console::Console& con, RecordStore& store, const std::string& workName) {
  openTextsForLookup(con, store, workName);
}

std::string diskLabel(console::Console& con, RecordStore& store, int k) {
  return std::string(recordText(con, store, store.headerLink[k]).substr(0, kLabelLength));
}

}  // namespace catalog
