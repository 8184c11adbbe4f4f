// Sorts and sorted listing (to be built).
#include "catalog/run.h"
namespace catalog {
StepEntry sortEntry(RunState&) { return StepEntry::EndOfRun; }
StepEntry sortedListing(RunState&) { return StepEntry::EndOfRun; }
}  // namespace catalog
