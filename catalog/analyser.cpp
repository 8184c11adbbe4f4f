// The analyser's step driver: runs the step entries in order and follows the halt menu's jumps.
#include "catalog/run.h"

namespace catalog {

void runSteps(RunState& st, StepEntry entry) {
  while (entry != StepEntry::EndOfRun) {
    try {
      switch (entry) {
        case StepEntry::Restart: entry = restart(st); break;
        case StepEntry::ReadListing: entry = readListing(st); break;
        case StepEntry::DiskSummary: entry = diskSummary(st); break;
        case StepEntry::DuplicateCheck: entry = duplicateCheck(st); break;
        case StepEntry::AllRecordsListing: entry = allRecordsListing(st); break;
        case StepEntry::SortEntry: entry = sortEntry(st); break;
        case StepEntry::SortedListing: entry = sortedListing(st); break;
        case StepEntry::EndOfRun: break;
      }
    } catch (const frame::GoToStep& jump) {
      entry = jump.entry;
    }
  }
  st.con.closeAll();  // end of run: every file closed, the work file stays on disk
}

void runAnalyser(dos::Console& con) {
  RunState st(con);
  programStart(st);
  runSteps(st, StepEntry::Restart);
}

}  // namespace catalog
