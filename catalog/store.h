// The record store: directory records numbered 1 to N with their three 16-bit tables. Two
// editions share this header: the work-file store (KATUVC, store_workfile.cpp) and the
// in-memory store (KATUVB, store_memory.cpp); each program links one of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace catalog {

enum class Edition { Katuvc, Katuvb };

// The edition of the store linked into this program.
extern const Edition kEdition;

// Record slots of the edition: 3300 (KATUVC) or 1000 (KATUVB).
int storeCapacity();

struct RecordStore {
  int capacity = 0;                   // table slots run from 0 to capacity
  int count = 0;                      // N, the records stored
  std::vector<int16_t> headerLink;    // record number of the record's disk header record
  std::vector<int16_t> entryNumber;   // 0 header, 1-512 line, +600 summary; negative = duplicate
  std::vector<int16_t> sortIndex;     // record number standing at each sorted position
  std::vector<std::string> texts;     // KATUVB: the texts as built (slot 0 empty)
  bool lookup = false;                // KATUVC: the work file is open for lookup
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

// The text of record k (1 <= k <= N). The view stays valid until the next store operation
// other than recordText.
std::string_view recordText(dos::Console& con, RecordStore& store, int k);

inline int recordCount(const RecordStore& store) { return store.count; }

}  // namespace catalog
