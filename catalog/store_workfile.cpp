// The work-file record store (KATUVC): record texts live in a random-access file of 42-byte
// records (40 characters and CR LF); only the three 16-bit tables stay in memory.
#include <string>

#include "catalog/store.h"
#include "console/format.h"

namespace catalog {

const Edition kEdition = Edition::Katuvc;

int storeCapacity() {
  return 3300;
}

namespace {

constexpr int kTextWidth = 40;     // characters of text in a work file record
constexpr int kRecordLength = 42;  // text and line end
constexpr int kWorkFile = 3;       // file number of the work file

}  // namespace

void initStore(RecordStore& store) {
  store.capacity = storeCapacity();
  store.count = 0;
  store.headerLink.assign(store.capacity + 1, 0);
  store.entryNumber.assign(store.capacity + 1, 0);
  store.sortIndex.assign(store.capacity + 1, 0);
  store.texts.clear();
  store.lookup = false;
}

void createStore(dos::Console& con, RecordStore& store, const std::string& workName) {
  if (con.files().isOpen(kWorkFile)) con.close(kWorkFile);
  con.open(kWorkFile, workName, dos::FileMode::Output);
  store.count = 0;
  store.lookup = false;
}

int appendRecord(dos::Console& con, RecordStore& store, std::string_view text, int16_t headerLink,
                 int16_t entryNumber) {
  if (store.count >= store.capacity) throw dos::Failure("Subscript out of range");
  int k = ++store.count;
  store.headerLink[k] = headerLink;
  store.entryNumber[k] = entryNumber;
  // The text through the 40-character field template: cut or padded with blanks to 40.
  std::string field(text.substr(0, kTextWidth));
  field.resize(kTextWidth, ' ');
  con.file(kWorkFile).print(field).nl();
  return k;
}

void openForLookup(dos::Console& con, RecordStore& store, const std::string& workName) {
  con.closeAll();
  con.open(kWorkFile, workName, dos::FileMode::Random, kRecordLength);
  store.lookup = true;
}

std::string_view recordText(dos::Console& con, RecordStore&, int k) {
  return con.getRecord(kWorkFile, k).substr(0, kTextWidth);
}

}  // namespace catalog
