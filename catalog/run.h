// The run state of one analyser run (KATUVC or KATUVB) and the step entries of the analyser.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalog/edition.h"
#include "catalog/store.h"
#include "console/console.h"
#include "frame/frame.h"

namespace catalog {

// The places where a step begins. DuplicateCheck is the continuation of the disk summary
// (never a halt menu target).
enum class StepEntry {
  Restart,
  ReadListing,
  DiskSummary,
  DuplicateCheck,
  AllRecordsListing,
  SortEntry,
  SortedListing,
  EndOfRun
};

// The step numbers the long phases poll the halt menu with; G and R lead on from them.
constexpr int kHaltDuplicateCheck = 1;     // the duplicate check
constexpr int kHaltAllRecordsListing = 2;  // the all-records listing
constexpr int kHaltSorts = 3;              // the sorts
constexpr int kHaltSortedListing = 4;      // the sorted listing
constexpr int kHaltReadAndCombine = 5;     // the reader and the disk combinations

// Where G and R lead from a step number 1-5.
StepEntry nextStepEntry(int stepNumber);
StepEntry previousStepEntry(int stepNumber);

// Thrown by RunState::pollHalt for G and R; the step driver catches it and starts the entry
// from its beginning.
struct GoToStep {
  StepEntry entry;
};

// True when a yes/no answer means yes: exactly the upper-case "Y".
inline bool isYes(const std::string& answer) {
  return answer == "Y";
}

// Run settings: file names, paging, printer flag and the four step answers.
struct RunSettings {
  std::string inputName = "LIST.TEM";      // listing file to read
  std::string workName = "C:RAMLIST.TEM";  // KATUVC work file
  float linesPerPage = 60;                 // printer page length, kept across restarts
  float shrinkFactor = 0.95f;              // sort gap factor start
  bool printerOn = false;                  // output also printed
  std::string combinationsAnswer;          // as typed; isYes: run the combinations report
  std::string duplicatesAnswer;            // as typed; isYes: run the duplicate check
  std::string listingAnswer;               // as typed; isYes: run the all-records listing
  std::string sortAnswer;                  // as typed; isYes: key, sort and sorted listing
};

// The four results of the sort key selection.
struct SortFields {
  float start1 = 0;  // field 1 start (below 1: full sort)
  float stop1 = 0;   // field 1 stop
  float start2 = 0;  // field 2 start (below 1: field sort)
  float stop2 = 0;   // field 2 stop
};

// Per-disk tables filled by the disk summary, indexed by summary disk number (slot 0 unused).
// Byte counts are kept in double precision so they stay exact.
struct DiskTables {
  int count = 0;                  // summary disk count of the last pass
  std::vector<double> freeBytes;  // free bytes per disk
  std::vector<double> usedBytes;  // used bytes per disk
  std::vector<float> fileCount;   // file count per disk
};

struct RunState {
  console::Console& con;       // the console of this run
  frame::ColourScheme scheme;  // colours chosen by the introduction
  RunSettings settings;        // dialogue answers and constants
  SortFields fields;           // sort key selection
  RecordStore store;           // the directory records
  DiskTables disks;            // disk summary results
  int stepNumber = 0;          // step number stored before a halt menu opens

  explicit RunState(console::Console& runConsole) : con(runConsole) {}
  // Polls the keyboard; a waiting key opens the halt menu for step: PO and P set the printer
  // flag, G and R throw GoToStep, a stop ends the program with all files closed. A poll that
  // can give no key only lets the screen be shown, here without a call.
  void pollHalt(int step) {
    stepNumber = step;
    if (!con.pollsKeys()) {
      con.flushSoon();
      return;
    }
    pollKeyboard();
  }

 private:
  void pollKeyboard();  // pollHalt's poll of the keyboard and its halt menu
};

// --- step entries: each runs from its beginning and returns the entry that follows --------
void programStart(RunState& st);            // introduction and run constants (options.cpp)
void setRunConstants(RunState& st);         // run constants and store tables (options.cpp)
StepEntry restart(RunState& st);            // option dialogue, files opened (options.cpp)
void selectSortKey(RunState& st);           // column ruler and field questions (sortkey.cpp)
StepEntry readListing(RunState& st);        // reads the listing into the store (reader.cpp)
StepEntry diskSummary(RunState& st);        // table and combinations (summary.cpp)
StepEntry duplicateCheck(RunState& st);     // duplicates (duplicates.cpp)
StepEntry allRecordsListing(RunState& st);  // listing of all records (records_listing.cpp)
StepEntry sortEntry(RunState& st);          // the chosen sort (sorts.cpp)
StepEntry sortedListing(RunState& st);      // listing in sorted order (sorts.cpp)

// Runs a whole analyser run on con: program start, then the step entries in order, following
// every go-to-step of the halt menu, until the end of run.
void runAnalyser(console::Console& con);

// Runs the step entries from entry on an already started run (tests start mid-run). When
// given, onEntry is told of every entry as it starts, and of EndOfRun before the files close.
void runSteps(RunState& st, StepEntry entry,
              const std::function<void(StepEntry)>& onEntry = nullptr);

}  // namespace catalog
