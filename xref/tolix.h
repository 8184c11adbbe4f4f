// TOLIX, the cross-referencer: its run state and its steps (start-up with the constants and
// file dialogue, the scan of the source lines, the sort and the report).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "frame/frame.h"
#include "xref/scanner.h"

namespace xref {

constexpr int kSourceFile = 1;  // file number of the BASIC program read
constexpr int kReportFile = 2;  // file number of the report written

// Everything one TOLIX run owns.
struct RunState {
  ScanConstants constants;  // which characters make words and marks
  std::string inputName;    // input file name as typed
  std::string outputName;   // report file name (default: input name with XRF)
  bool reportOpen = false;  // file 2 is open with its header written
  ReferenceTable table;     // the references gathered by the scan
  long lineCount = 0;       // lines read so far
  LineNumber lineNumber;    // number of the last line that had a first word
  long sortCycles = 0;      // exchange cycles of the latest sort
};

// How a phase opens the halt menu: when a key is waiting (consumed), or at once.
enum class HaltOpen { OnKey, Now };

// TOLIX's halt menu as its phases open it. A stop ends the run there, all files closed, so
// the outcome is Continue (also when no key was waiting) or GoNext: "G", the sort section
// (during the sort, the sort again from its first pass).
frame::HaltOutcome tolixHalt(console::Console& con, HaltOpen open);

// Runs TOLIX after program start: introduction, start-up, scan, sort and report.
void runTolix(console::Console& con);

// --- start-up ------------------------------------------------------------------------------

// The default report name: the input name up to and including the first "." of its last
// component (after the last "/", "\" or drive colon, the folder part kept) followed by "XRF";
// "XRF" alone when that component has no ".".
std::string defaultOutputName(std::string_view inputName);

// Start-up after the introduction: a waiting key opens the halt menu, then the printer width,
// the constants (and their dialogue when asked for), the file dialogue and the report header.
// Returns false when the halt menu asked for the sort step before any file was opened.
bool startUp(console::Console& con, RunState& run);

// The constants dialogue from row 2: the two limits, the omitted characters, the omitted
// ranges and the mark pairs, each row kept on Return or replaced by the number typed.
void changeConstants(console::Console& con, ScanConstants& k);

// The file dialogue: asks the input name and opens file 1, shows the default output name,
// asks for another one (refusing a name that is the input file itself) and opens file 2.
void openFiles(console::Console& con, RunState& run);

// Writes the six header lines of the report to file 2.
void writeHeader(console::Console& con, const RunState& run);

// --- scan ----------------------------------------------------------------------------------

// Reads file 1 line by line, echoes each line and records its words, until the end of the
// file, line 99999 or a "G" at the halt menu.
void scanSource(console::Console& con, RunState& run);

// --- sort and report -----------------------------------------------------------------------

// Sorts the table into ascending order of the entry texts with the progress line on row 1;
// a "G" at its halt menu starts the sort again from its first pass.
void sortTable(console::Console& con, RunState& run);

// The lines of the report record of the entry at position p (1-based): the first line and
// its continuation lines, 78 characters each, without line ends.
std::vector<std::string> reportRecord(int p, const std::string& entry);

// Writes one report record per entry to file 2 (nothing when the report file is not open).
void writeReport(console::Console& con, const RunState& run);

}  // namespace xref
