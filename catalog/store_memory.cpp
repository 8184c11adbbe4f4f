// The in-memory record store (KATUVB): record texts kept as built, next to the three 16-bit
// tables; nothing on disk.
#include <string>

#include "catalog/store.h"

namespace catalog {

struct TextStorage {
  std::vector<std::string> texts;  // the texts as built (slot 0 empty)
};

RecordStore::RecordStore() : texts(std::make_unique<TextStorage>()) {}
RecordStore::~RecordStore() = default;
RecordStore::RecordStore(RecordStore&&) noexcept = default;
RecordStore& RecordStore::operator=(RecordStore&&) noexcept = default;

void initTexts(RecordStore& store) {
  store.texts->texts.assign(store.capacity + 1, std::string());
}

void createTexts(console::Console&, RecordStore&, const std::string&) {}

void appendText(console::Console&, RecordStore& store, int k, std::string_view text) {
  store.texts->texts[k] = text;
}

void openTextsForLookup(console::Console&, RecordStore&, const std::string&) {}

bool openedForLookup(const RecordStore&) {
  return false;
}

std::string_view recordText(console::Console&, RecordStore& store, int k) {
  return store.texts->texts[k];
}

}  // namespace catalog
