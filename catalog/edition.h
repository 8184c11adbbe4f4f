// What sets the two analyser editions apart besides where the record texts are kept: each
// program links one edition's description (edition_katuvc.cpp or edition_katuvb.cpp) beside
// its store.
#pragma once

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

}  // namespace catalog
