// Disk space summary and combinations: the table of free bytes, used bytes and file counts per
// disk with totals and averages, then the pairs of disks whose files fit into another's space.
#include <cstdlib>
#include <string>

#include "catalog/run.h"
#include "dostext/listing_rules.h"

namespace catalog {

namespace {

const char* const kHeading = "     Disk     Free     Used  Records";
const char* const kUnderline = "____________________________________";
const char* const kRowTemplate = " ########";

// Running values of one pass over the records.
struct SummaryPass {
  double usedAccumulator = 0;  // used bytes of the disk being read
  double totalFree = 0;        // sum of the free bytes of all disks
  double totalUsed = 0;        // sum of the used bytes of all disks
  float totalFiles = 0;        // sum of the file counts of all disks
};

// A summary line closes its disk. A summary line carrying the duplicate mark (its entry number
// negated) still counts as one, so its figures never run into the next disk.
bool isSummaryLine(int16_t entry) {
  return std::abs(entry) >= kSummaryMark;
}

// Makes room in the per-disk tables for disk d; the tables grow with the catalogue.
void reserveDisk(DiskTables& disks, int d) {
  const size_t need = static_cast<size_t>(d) + 1;
  if (disks.freeBytes.size() >= need) return;
  disks.freeBytes.resize(need, 0);
  disks.usedBytes.resize(need, 0);
  disks.fileCount.resize(need, 0);
}

// Prints line on the screen and, when the printer flag is above 0, on the printer.
void printBoth(RunState& st, std::string_view line) {
  st.con.scr().print(line).nl();
  if (st.settings.printerOn) st.con.lpt().print(line).nl();
}

// Clears the screen in the shade of the colour scheme and prints the black bar and the heading.
void showHeading(RunState& st) {
  st.con.color(st.scheme.text, st.scheme.shade + 1);
  st.con.cls();
  st.con.color(st.scheme.text, st.scheme.background);
  st.con.scr().print(std::string(36, ' ')).nl();
  printBoth(st, kHeading);
}

// Closes disk d with its summary line text: stores used bytes, file count and free bytes, adds
// them to the totals and prints the disk's row.
void closeDisk(RunState& st, SummaryPass& pass, std::string_view text) {
  DiskTables& disks = st.disks;
  const int d = ++disks.count;
  reserveDisk(disks, d);
  disks.usedBytes[d] = pass.usedAccumulator;
  pass.usedAccumulator = 0;
  disks.fileCount[d] = console::numberFromText(text);
  pass.totalFiles += disks.fileCount[d];
  disks.freeBytes[d] = console::numberFromTextExact(dostext::freeColumns(text));
  pass.totalFree += disks.freeBytes[d];
  pass.totalUsed += disks.usedBytes[d];
  static const console::UsingFormat kRow(kRowTemplate);
  console::PrintLine row;
  row.formatted(kRow, {d, disks.freeBytes[d], disks.usedBytes[d], disks.fileCount[d]});
  printBoth(st, row.view());
}

// Goes once through records 1 to N: file lines add their size column (14 to 21) to the disk
// being read, summary lines close it and print its row.
void tallyDisks(RunState& st, SummaryPass& pass) {
  RecordStore& store = st.store;
  st.disks.count = 0;
  const int n = recordCount(store);
  for (int k = 1; k <= n; ++k) {
    const std::string_view text = recordText(st.con, store, k);
    if (!isSummaryLine(store.entryNumber[k])) {
      pass.usedAccumulator += console::numberFromTextExact(dostext::sizeColumns(text));
      continue;
    }
    closeDisk(st, pass, text);
  }
}

// The underline, totals and averages lines (an average is 0 when no disk had a summary line).
std::vector<std::string> totalLines(const RunState& st, const SummaryPass& pass) {
  const int d = st.disks.count;
  const double avgFree = d > 0 ? pass.totalFree / d : 0;
  const double avgUsed = d > 0 ? pass.totalUsed / d : 0;
  const float avgFiles = d > 0 ? pass.totalFiles / static_cast<float>(d) : 0.0f;
  return {
      kUnderline,
      "Totals   " +
          console::formatUsing(kRowTemplate,
                               std::vector<console::UsingItem>{pass.totalFree, pass.totalUsed,
                                                               double(pass.totalFiles)}),
      "Averages " + console::formatUsing(kRowTemplate, std::vector<console::UsingItem>{
                                                           avgFree, avgUsed, double(avgFiles)})};
}

// Prints the closing lines on the screen, then (printer flag not 0) on the printer.
void printTotals(RunState& st, const SummaryPass& pass) {
  const std::vector<std::string> lines = totalLines(st, pass);
  for (const std::string& line : lines) st.con.scr().print(line).nl();
  if (st.settings.printerOn) {
    for (const std::string& line : lines) st.con.lpt().print(line).nl();
  }
}

// Prints the line of one fitting pair (j, k) on the screen and, printer flag 1 or more, on the
// printer with three-digit disk numbers.
void printPair(RunState& st, int j, int k) {
  const DiskTables& disks = st.disks;
  st.con.scr()
      .printUsing("Disk ## has ###### bytes free ", {j, disks.freeBytes[j]})
      .printUsing("can fit Disk ## using ###### bytes  ", {k, disks.usedBytes[k]})
      .nl();
  if (!st.settings.printerOn) return;
  st.con.lpt()
      .printUsing("Disk ### has ###### bytes free ", {j, disks.freeBytes[j]})
      .printUsing("can fit Disk ### using ###### bytes  ", {k, disks.usedBytes[k]})
      .nl();
}

// The combinations report: every pair j < k where the files of k fit into the free space of j,
// in order of j and then k, on a new printer page; polls the keyboard at every pair (step 5).
void combinations(RunState& st) {
  if (st.settings.printerOn) st.con.lpt().formFeed();
  const int d = st.disks.count;
  for (int j = 1; j <= d; ++j) {
    for (int k = j + 1; k <= d; ++k) {
      st.pollHalt(kHaltReadAndCombine);
      if (st.disks.freeBytes[j] >= st.disks.usedBytes[k]) printPair(st, j, k);
    }
  }
}

}  // namespace

// The disk summary step: reopens the store for lookup, prints the table with totals and
// averages and, when asked for, the combinations report; then the duplicate check follows.
StepEntry diskSummary(RunState& st) {
  openForLookup(st.con, st.store, st.settings.workName);
  showHeading(st);
  SummaryPass pass;
  tallyDisks(st, pass);
  printTotals(st, pass);
  if (isYes(st.settings.combinationsAnswer)) combinations(st);
  return StepEntry::DuplicateCheck;
}

}  // namespace catalog
