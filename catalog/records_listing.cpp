// The all-records listing: every record listed disk block by disk block with its disk label and
// entry number, the duplicates the check marked shown with " *", and the legend.
#include <string>
#include <string_view>

#include "catalog/edition.h"
#include "catalog/run.h"

namespace catalog {

namespace {

const char* const kLegend = "* Duplicated on previous disk ";

// The disk label of record k (a template cuts it to 10).
std::string diskLabel(RunState& st, int k) {
  return catalog::diskLabel(st.con, st.store, k);
}

void formFeed(RunState& st) {
  st.con.lpt().formFeed();
}

// Counters of the printer copy of the all-records listing.
struct ListingCounters {
  long pageLines = 0;     // records passed since the last printer page break
  long blocks = 0;        // disk header records printed so far
  long blocksOnPage = 0;  // disk blocks begun on the current printer page
};

// The file count of summary disk d, 0 for a disk the summary has no row for.
float fileCountOf(const RunState& st, long d) {
  const auto& counts = st.disks.fileCount;
  return d >= 1 && d < static_cast<long>(counts.size()) ? counts[d] : 0.0f;
}

// Begins a disk block on the printer: an empty line; a page break when the records passed since
// the last break plus the file count of the block counted by blocks would overrun the page less
// 4 lines per block already on it; then the line of 60 "=".
void printBlockStart(RunState& st, ListingCounters& c) {
  st.con.lpt().nl();
  ++c.blocks;
  const float lines = st.settings.linesPerPage;
  if (static_cast<float>(c.pageLines) + fileCountOf(st, c.blocks) >
      lines - 4.0f * static_cast<float>(c.blocksOnPage)) {
    formFeed(st);
    c.pageLines = 0;
    c.blocksOnPage = 0;
  }
  st.con.lpt().print(std::string(60, '=')).nl();
  ++c.blocksOnPage;
}

// The line of a record on channel out, line holding the record's text in its first textEnd
// bytes: a header record's line is followed by an empty line, any other carries the disk label,
// the entry number e in the template tail and " *" when marked.
void printListed(console::Channel& out, console::PrintLine& line, size_t textEnd,
                 std::string_view label, int16_t e, const console::UsingFormat& tail) {
  line.cut(textEnd);
  if (e == 0) {
    out.print(line.view()).nl().nl();
    return;
  }
  line.formatted(tail, {label, e});
  if (e < 0) line.text(" *");
  out.print(line.view()).nl();
}

// One record of the all-records listing on the screen and, printer flag 1 or more, the printer.
// The record's text is set in line before the label is looked up, which may reuse its room.
void listRecord(RunState& st, ListingCounters& c, int k, console::PrintLine& line) {
  static const console::UsingFormat kScreenTail(" \\        \\ Rec:###");
  static const console::UsingFormat kPrinterTail(edition().listingPrinterRecord);
  ++c.pageLines;
  line.cut(0);
  line.text(recordText(st.con, st.store, k));
  const size_t textEnd = line.size();
  const int16_t e = st.store.entryNumber[k];
  const std::string label = e == 0 ? std::string() : diskLabel(st, k);
  if (e == 0) st.con.scr().nl().nl().print(std::string(60, '=')).nl();
  printListed(st.con.scr(), line, textEnd, label, e, kScreenTail);
  if (!st.settings.printerOn) return;
  if (e == 0) printBlockStart(st, c);
  printListed(st.con.lpt(), line, textEnd, label, e, kPrinterTail);
}

// The legend that closes the listing; the printer copy ends with a page break.
void printLegend(RunState& st) {
  st.con.scr().print(std::string(30, '=')).nl().print(kLegend).nl();
  if (!st.settings.printerOn) return;
  st.con.lpt().print(std::string(40, '=')).nl().print(kLegend).nl();
  formFeed(st);
}

}  // namespace

// The all-records listing (when asked for): every record in record-number order with its disk
// label and entry number, printer page breaks by each disk's file count, and the legend. Polls
// once per record (step 2).
StepEntry allRecordsListing(RunState& st) {
  if (!isYes(st.settings.listingAnswer)) return StepEntry::SortEntry;
  if (st.settings.printerOn) formFeed(st);
  ListingCounters c;
  const int n = recordCount(st.store);
  console::PrintLine line;
  for (int k = 1; k <= n; ++k) {
    listRecord(st, c, k, line);
    st.pollHalt(kHaltAllRecordsListing);
  }
  printLegend(st);
  return StepEntry::SortEntry;
}

}  // namespace catalog
