// The duplicate check: later copies of a record text are reported beside their first
// occurrence and marked (the all-records listing shows the marks: records_listing.cpp).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/edition.h"
#include "catalog/run.h"

namespace catalog {

namespace {

// The disk label of record k (a template cuts it to 10).
std::string diskLabel(RunState& st, int k) {
  return catalog::diskLabel(st.con, st.store, k);
}

// True when n is a multiple of the lines per page (rounded to a whole number); a page length
// below 1 gives no page breaks.
bool atPageEnd(const RunState& st, long n) {
  const long lines = console::wholeNumber(st.settings.linesPerPage);
  return lines >= 1 && n % lines == 0;
}

void formFeed(RunState& st) {
  st.con.lpt().formFeed();
}

// The duplicate report line for the later record j of the text a of record i: on the screen with
// j's entry number still positive, then marks j, then on the printer with the mark showing.
void reportDuplicate(RunState& st, std::string_view a, int i, int j, long& printed) {
  static const console::UsingFormat kScreenFirst(" \\        \\Rec:### =");
  static const console::UsingFormat kScreenLater("\\        \\Rec:###");
  static const console::UsingFormat kPrinterFirst(" \\        \\Rec:#### =");
  static const console::UsingFormat kPrinterLater("\\        \\Rec:####");
  RecordStore& store = st.store;
  const std::string labelI = diskLabel(st, i);
  const std::string labelJ = diskLabel(st, j);
  console::PrintLine line;
  line.text(a);
  const size_t textEnd = line.size();
  line.formatted(kScreenFirst, {labelI, store.entryNumber[i]})
      .formatted(kScreenLater, {labelJ, store.entryNumber[j]});
  st.con.scr().print(line.view()).nl();
  store.entryNumber[j] = static_cast<int16_t>(-store.entryNumber[j]);
  if (!st.settings.printerOn) return;
  line.cut(textEnd);
  line.formatted(kPrinterFirst, {labelI, store.entryNumber[i]})
      .formatted(kPrinterLater, {labelJ, store.entryNumber[j]});
  st.con.lpt().print(line.view()).nl();
  ++printed;
  if (atPageEnd(st, printed)) formFeed(st);
}

}  // namespace

// The duplicate check (when asked for): every record against every later one; each later copy
// not yet marked is reported with the first occurrence and marked. Polls once per record (step 1).
// Equal texts are found through a chain from each record to the next later one of the same
// text, so the pairs come in the order of a comparison with every later record.
StepEntry duplicateCheck(RunState& st) {
  if (!isYes(st.settings.duplicatesAnswer)) return StepEntry::AllRecordsListing;
  if (st.settings.printerOn) formFeed(st);
  long printed = 0;
  RecordStore& store = st.store;
  const int n = recordCount(store);
  // the texts side by side in one string, seen through views
  std::string all;
  const std::vector<std::string_view> texts =
      sideBySide(n, all, [&](int k, std::string& to) { to.append(recordText(st.con, store, k)); });
  std::vector<int> nextSame(static_cast<size_t>(n) + 1, 0);  // 0: no later record of the text
  // the last record of each text so far, in a table of record numbers at least twice as large
  // as the records (0: a free slot), looked up from the text's hash onwards
  size_t slots = 2;
  while (slots < 2 * static_cast<size_t>(n)) slots *= 2;
  std::vector<int> lastOfText(slots, 0);
  const std::hash<std::string_view> hash;
  for (int k = 1; k <= n; ++k) {
    size_t at = hash(texts[k]) & (slots - 1);
    while (lastOfText[at] != 0 && texts[lastOfText[at]] != texts[k]) at = (at + 1) & (slots - 1);
    if (lastOfText[at] != 0) nextSame[lastOfText[at]] = k;
    lastOfText[at] = k;
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = nextSame[i]; j != 0; j = nextSame[j]) {
      if (store.entryNumber[j] >= 0) reportDuplicate(st, texts[i], i, j, printed);
    }
    st.pollHalt(kHaltDuplicateCheck);
  }
  return StepEntry::AllRecordsListing;
}

}  // namespace catalog
