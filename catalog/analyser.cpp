// The analyser's step driver: runs the step entries in order and follows the halt menu's jumps
// through the step table.
#include <stdexcept>

#include "catalog/run.h"

namespace catalog {

namespace {

// Where G and R lead from each step number: {G, R}, indexed by step number - 1.
struct StepTargets {
  StepEntry next;
  StepEntry last;
};
const StepTargets kStepTable[5] = {
    {StepEntry::AllRecordsListing, StepEntry::ReadListing},    // 1: duplicate check
    {StepEntry::SortEntry, StepEntry::DiskSummary},            // 2: all-records listing
    {StepEntry::SortedListing, StepEntry::AllRecordsListing},  // 3: the sorts
    {StepEntry::EndOfRun, StepEntry::SortEntry},               // 4: sorted listing
    {StepEntry::DiskSummary, StepEntry::Restart},              // 5: reader and combinations
};

// The step table row of a step number; a number outside 1-5 is a fault of the caller.
const StepTargets& targetsOf(int stepNumber) {
  if (stepNumber < 1 || stepNumber > 5) throw std::out_of_range("step number outside 1-5");
  return kStepTable[stepNumber - 1];
}

// Runs one step entry and returns the entry that follows.
StepEntry runEntry(RunState& st, StepEntry entry) {
  switch (entry) {
    case StepEntry::Restart:
      return restart(st);
    case StepEntry::ReadListing:
      return readListing(st);
    case StepEntry::DiskSummary:
      return diskSummary(st);
    case StepEntry::DuplicateCheck:
      return duplicateCheck(st);
    case StepEntry::AllRecordsListing:
      return allRecordsListing(st);
    case StepEntry::SortEntry:
      return sortEntry(st);
    case StepEntry::SortedListing:
      return sortedListing(st);
    case StepEntry::EndOfRun:
      break;
  }
  return StepEntry::EndOfRun;
}

}  // namespace

StepEntry nextStepEntry(int stepNumber) {
  return targetsOf(stepNumber).next;
}

StepEntry previousStepEntry(int stepNumber) {
  return targetsOf(stepNumber).last;
}

void RunState::pollKeyboard() {
  const int step = stepNumber;
  switch (frame::pollHalt(con, frame::haltMenu)) {
    case frame::HaltOutcome::Continue:
      return;
    case frame::HaltOutcome::PrinterOn:
      settings.printerOn = true;
      return;
    case frame::HaltOutcome::PrinterOff:
      settings.printerOn = false;
      return;
    case frame::HaltOutcome::GoNext:
      throw GoToStep{nextStepEntry(step)};
    case frame::HaltOutcome::GoBack:
      throw GoToStep{previousStepEntry(step)};
    case frame::HaltOutcome::Stop:
      break;
  }
  frame::stopProgram(con);
}

void runSteps(RunState& st, StepEntry entry, const std::function<void(StepEntry)>& onEntry) {
  while (entry != StepEntry::EndOfRun) {
    if (onEntry) onEntry(entry);
    try {
      entry = runEntry(st, entry);
    } catch (const GoToStep& jump) {
      entry = jump.entry;
    }
  }
  if (onEntry) onEntry(StepEntry::EndOfRun);
  st.con.closeAll();  // end of run: every file closed, the work file stays on disk
}

void runAnalyser(console::Console& con) {
  RunState st(con);
  programStart(st);
  runSteps(st, StepEntry::Restart);
}

}  // namespace catalog
