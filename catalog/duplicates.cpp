// Duplicate check and all-records listing: later copies of a record text are reported beside
// their first occurrence and marked; then every record is listed disk block by disk block.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/run.h"

namespace catalog {

namespace {

const char* const kLegend = "* Duplicated on previous disk ";

// The disk label of record k: the text of its disk header record (a template cuts it to 10).
std::string diskLabel(RunState& st, int k) {
  return std::string(recordText(st.con, st.store, st.store.headerLink[k]));
}

// True when n is a multiple of the lines per page (rounded to a whole number); a page length
// below 1 gives no page breaks.
bool atPageEnd(const RunState& st, long n) {
  const long lines = dos::wholeNumber(st.settings.linesPerPage);
  return lines >= 1 && n % lines == 0;
}

void formFeed(RunState& st) {
  st.con.lpt().formFeed();
}

// The duplicate report line for the later record j of the text a of record i: on the screen with
// j's entry number still positive, then marks j, then on the printer with the mark showing.
void reportDuplicate(RunState& st, std::string_view a, int i, int j, long& printed) {
  RecordStore& store = st.store;
  const std::string labelI = diskLabel(st, i);
  const std::string labelJ = diskLabel(st, j);
  st.con.scr()
      .print(a)
      .printUsing(" \\        \\Rec:### =", {labelI, double(store.entryNumber[i])})
      .printUsing("\\        \\Rec:###", {labelJ, double(store.entryNumber[j])})
      .nl();
  store.entryNumber[j] = static_cast<int16_t>(-store.entryNumber[j]);
  if (st.settings.printerFlag < 1) return;
  st.con.lpt()
      .print(a)
      .printUsing(" \\        \\Rec:#### =", {labelI, double(store.entryNumber[i])})
      .printUsing("\\        \\Rec:####", {labelJ, double(store.entryNumber[j])})
      .nl();
  ++printed;
  if (atPageEnd(st, printed)) formFeed(st);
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

// The text a of record k with its entry number e on channel out: a header record's line is
// followed by an empty line, any other carries the disk label, the entry number and " *" when
// marked.
void printListed(RunState& st, dos::Channel& out, std::string_view a, int k, int16_t e,
                 const char* tmpl) {
  out.print(a);
  if (e == 0) {
    out.nl().nl();
    return;
  }
  out.printUsing(tmpl, {diskLabel(st, k), double(e)});
  if (e < 0) out.print(" *");
  out.nl();
}

// One record of the all-records listing on the screen and, printer flag 1 or more, the printer.
void listRecord(RunState& st, ListingCounters& c, int k) {
  ++c.pageLines;
  const std::string a(recordText(st.con, st.store, k));
  const int16_t e = st.store.entryNumber[k];
  if (e == 0) st.con.scr().nl().nl().print(std::string(60, '=')).nl();
  printListed(st, st.con.scr(), a, k, e, " \\        \\ Rec:###");
  if (st.settings.printerFlag < 1) return;
  if (e == 0) printBlockStart(st, c);
  printListed(st, st.con.lpt(), a, k, e, edition().listingPrinterRecord);
}

// The legend that closes the listing; the printer copy ends with a page break.
void printLegend(RunState& st) {
  st.con.scr().print(std::string(30, '=')).nl().print(kLegend).nl();
  if (st.settings.printerFlag < 1) return;
  st.con.lpt().print(std::string(40, '=')).nl().print(kLegend).nl();
  formFeed(st);
}

}  // namespace

// The duplicate check (when asked for): every record against every later one; each later copy
// not yet marked is reported with the first occurrence and marked. Polls once per record (step 1).
// Equal texts are found through a chain from each record to the next later one of the same
// text, so the pairs come in the order of a comparison with every later record.
StepEntry duplicateCheck(RunState& st) {
  if (st.settings.duplicatesAnswer != "Y") return StepEntry::AllRecordsListing;
  if (st.settings.printerFlag > 0) formFeed(st);
  long printed = 0;
  RecordStore& store = st.store;
  const int n = recordCount(store);
  std::vector<std::string> texts(static_cast<size_t>(n) + 1);
  for (int k = 1; k <= n; ++k) texts[k] = recordText(st.con, store, k);
  std::vector<int> nextSame(static_cast<size_t>(n) + 1, 0);  // 0: no later record of the text
  std::unordered_map<std::string_view, int> lastOfText;
  lastOfText.reserve(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    auto [it, fresh] = lastOfText.try_emplace(texts[k], k);
    if (!fresh) {
      nextSame[it->second] = k;
      it->second = k;
    }
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = nextSame[i]; j != 0; j = nextSame[j]) {
      if (store.entryNumber[j] >= 0) reportDuplicate(st, texts[i], i, j, printed);
    }
    st.pollHalt(kHaltDuplicateCheck);
  }
  return StepEntry::AllRecordsListing;
}

// The all-records listing (when asked for): every record in record-number order with its disk
// label and entry number, printer page breaks by each disk's file count, and the legend. Polls
// once per record (step 2).
StepEntry allRecordsListing(RunState& st) {
  if (st.settings.listingAnswer != "Y") return StepEntry::SortEntry;
  if (st.settings.printerFlag > 0) formFeed(st);
  ListingCounters c;
  const int n = recordCount(st.store);
  for (int k = 1; k <= n; ++k) {
    listRecord(st, c, k);
    st.pollHalt(kHaltAllRecordsListing);
  }
  printLegend(st);
  return StepEntry::SortEntry;
}

}  // namespace catalog
