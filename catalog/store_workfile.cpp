// The work-file record store (KATUVC): record texts live in a random-access file of 42-byte
// records (40 characters and CR LF); only the three 16-bit tables stay in memory.
#include <algorithm>
#include <cstring>
#include <string>

#include "catalog/store.h"
#include "console/format.h"

namespace catalog {

namespace {

constexpr int kTextWidth = 40;     // characters of text in a work file record
constexpr int kRecordLength = 42;  // text and line end
constexpr int kWorkFile = 3;       // file number of the work file

}  // namespace

struct TextStorage {
  bool lookup = false;  // the work file is open for lookup
};

RecordStore::RecordStore() : texts(std::make_unique<TextStorage>()) {}
RecordStore::~RecordStore() = default;
RecordStore::RecordStore(RecordStore&&) noexcept = default;
RecordStore& RecordStore::operator=(RecordStore&&) noexcept = default;

void initTexts(RecordStore& store) {
  store.texts->lookup = false;
}

void createTexts(console::Console& con, RecordStore& store, const std::string& workName) {
  if (con.files().isOpen(kWorkFile)) con.close(kWorkFile);
  con.open(kWorkFile, workName, console::FileMode::Output);
  store.texts->lookup = false;
}

void appendText(console::Console& con, RecordStore&, int, std::string_view text) {
  // The text through the 40-character field template: cut or padded with blanks to 40.
  char field[kTextWidth];
  const size_t n = std::min(text.size(), static_cast<size_t>(kTextWidth));
  std::memcpy(field, text.data(), n);
  std::memset(field + n, ' ', kTextWidth - n);
  con.file(kWorkFile).print(std::string_view(field, kTextWidth)).nl();
}

void openTextsForLookup(console::Console& con, RecordStore& store, const std::string& workName) {
  con.closeAll();
  con.open(kWorkFile, workName, console::FileMode::Random, kRecordLength);
  store.texts->lookup = true;
}

bool openedForLookup(const RecordStore& store) {
  return store.texts->lookup;
}

std::string_view recordText(console::Console& con, RecordStore&, int k) {
  return con.getRecord(kWorkFile, k).substr(0, kTextWidth);
}

}  // namespace catalog
