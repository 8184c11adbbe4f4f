// The record store: directory records numbered 1 to N with their three 16-bit tables. The
// tables are kept by store.cpp; each program links one edition's store file, which keeps the
// record texts: the work-file store (KATUVC, store_workfile.cpp) or the in-memory store
// (KATUVB, store_memory.cpp). What else sets the editions apart is in edition.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace catalog {

// Added to the entry number of a summary line.
constexpr int kSummaryMark = 600;

// Record texts as the edition keeps them (defined by the store file).
struct TextStorage;

struct RecordStore {
  int capacity = 0;                    // table slots run from 0 to capacity
  int count = 0;                       // N, the records stored
  std::vector<int16_t> headerLink;     // record number of the record's disk header record
  std::vector<int16_t> entryNumber;    // 0 header, 1-512 line, +600 summary; negative = duplicate
  std::vector<int16_t> sortIndex;      // record number standing at each sorted position
  std::unique_ptr<TextStorage> texts;  // the record texts

  RecordStore();
  ~RecordStore();
  RecordStore(RecordStore&&) noexcept;
  RecordStore& operator=(RecordStore&&) noexcept;
};

// Sets up the tables (capacity + 1 slots each) once per run.
void initStore(RecordStore& store);

// Creation: KATUVC opens workName as file 3 for sequential writing (replacing the file);
// KATUVB keeps nothing on disk. Both set the count to 0 (loading state).
void createStore(console::Console& con, RecordStore& store, const std::string& workName);

// Appends one record and returns its number, N + 1. KATUVC writes the text through the
// 40-character field template plus CR LF to the work file.
int appendRecord(console::Console& con, RecordStore& store, std::string_view text,
                 int16_t headerLink, int16_t entryNumber);

// Lookup: KATUVC closes all files and reopens the work file as file 3 for random access with
// record length 42. KATUVB does nothing.
void openForLookup(console::Console& con, RecordStore& store, const std::string& workName);

// True once the store's texts are open for lookup on disk (KATUVC's work file); the in-memory
// store never is.
bool openedForLookup(const RecordStore& store);

// The text of record k (1 <= k <= N). The view stays valid until the next store operation
// other than recordText.
std::string_view recordText(console::Console& con, RecordStore& store, int k);

// The characters of a usual record text: a stored line is padded to 40, and the work file
// keeps no more (room is taken for this many a record).
constexpr size_t kMostTextChars = 40;

// The characters of a disk label.
constexpr size_t kLabelLength = 10;

// Texts 1 to n, each appended to all by append(k, all), side by side in all (room taken for n
// usual texts at once, not grown by halves) and seen through views, view 0 empty: the views
// hold while all is not changed.
template <class Append>
std::vector<std::string_view> sideBySide(int n, std::string& all, Append append) {
  const auto count = static_cast<size_t>(n);
  all.clear();
  all.reserve(count * kMostTextChars);
  std::vector<size_t> start(count + 2, 0);  // text k is start[k]..start[k + 1]
  for (int k = 1; k <= n; ++k) {
    start[k] = all.size();
    append(k, all);
  }
  start[count + 1] = all.size();
  std::vector<std::string_view> views(count + 1);
  for (size_t k = 1; k <= count; ++k) {
    views[k] = std::string_view(all).substr(start[k], start[k + 1] - start[k]);
  }
  return views;
}

// The disk label of record k: the first 10 characters of its disk header record's text.
std::string diskLabel(console::Console& con, RecordStore& store, int k);

inline int recordCount(const RecordStore& store) {
  return store.count;
}

// --- the text storage of an edition, supplied by its store file ----------------------------
void initTexts(RecordStore& store);
void createTexts(console::Console& con, RecordStore& store, const std::string& workName);
void appendText(console::Console& con, RecordStore& store, int k, std::string_view text);
void openTextsForLookup(console::Console& con, RecordStore& store, const std::string& workName);

}  // namespace catalog
