// The record store: directory records numbered 1 to N with their three 16-bit tables. The
// tables are kept by store.cpp; each program links one edition's store file, which keeps the
// record texts and describes its edition: the work-file store (KATUVC, store_workfile.cpp) or
// the in-memory store (KATUVB, store_memory.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "frame/frame.h"

namespace catalog {

enum class Edition { Katuvc, Katuvb };

// The edition of the store linked into this program (tests and benchmarks tell the editions
// apart by it; the program itself reads the description below).
extern const Edition kEdition;

// The file-name questions the option dialogue asks.
enum class FileDialogue {
  InputAndWorkFile,  // input and work file names on a banner of colon rows
  InputOnly,         // the input file name on a banner of diamond rows
};

// What sets the editions apart, supplied by the store file linked in.
struct EditionDescription {
  int capacity;                      // record slots: 3300 (KATUVC) or 1000 (KATUVB)
  frame::Program program;            // the introduction and help text shown
  const char* listingPrinterRecord;  // printer template of the all-records listing line
  const char* sortedPrinterRecord;   // printer template of the sorted listing line
  FileDialogue dialogue;             // the file-name questions of the option dialogue
};

const EditionDescription& edition();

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
void createStore(dos::Console& con, RecordStore& store, const std::string& workName);

// Appends one record and returns its number, N + 1. KATUVC writes the text through the
// 40-character field template plus CR LF to the work file.
int appendRecord(dos::Console& con, RecordStore& store, std::string_view text, int16_t headerLink,
                 int16_t entryNumber);

// Lookup: KATUVC closes all files and reopens the work file as file 3 for random access with
// record length 42. KATUVB does nothing.
void openForLookup(dos::Console& con, RecordStore& store, const std::string& workName);

// True once the store's texts are open for lookup on disk (KATUVC's work file); the in-memory
// store never is.
bool openedForLookup(const RecordStore& store);

// The text of record k (1 <= k <= N). The view stays valid until the next store operation
// other than recordText.
std::string_view recordText(dos::Console& con, RecordStore& store, int k);

inline int recordCount(const RecordStore& store) {
  return store.count;
}

// --- the text storage of an edition, supplied by its store file ----------------------------
void initTexts(RecordStore& store);
void createTexts(dos::Console& con, RecordStore& store, const std::string& workName);
void appendText(dos::Console& con, RecordStore& store, int k, std::string_view text);
void openTextsForLookup(dos::Console& con, RecordStore& store, const std::string& workName);

}  // namespace catalog
