// The in-memory record store (KATUVB): record texts kept as built, next to the three 16-bit
// tables; nothing on disk.
#include <string>

#include "catalog/store.h"

namespace catalog {

const Edition kEdition = Edition::Katuvb;

int storeCapacity() {
  return 1000;
}

void initStore(RecordStore& store) {
  store.capacity = storeCapacity();
  store.count = 0;
  store.headerLink.assign(store.capacity + 1, 0);
  store.entryNumber.assign(store.capacity + 1, 0);
  store.sortIndex.assign(store.capacity + 1, 0);
  store.texts.assign(store.capacity + 1, std::string());
  store.lookup = false;
}

void createStore(dos::Console&, RecordStore& store, const std::string&) {
  store.count = 0;
  store.lookup = false;
}

int appendRecord(dos::Console&, RecordStore& store, std::string_view text, int16_t headerLink,
                 int16_t entryNumber) {
  if (store.count >= store.capacity) throw dos::Failure("Subscript out of range");
  int k = ++store.count;
  store.headerLink[k] = headerLink;
  store.entryNumber[k] = entryNumber;
  store.texts[k] = text;
  return k;
}

void openForLookup(dos::Console&, RecordStore&, const std::string&) {}

std::string_view recordText(dos::Console&, RecordStore& store, int k) {
  return store.texts[k];
}

}  // namespace catalog
