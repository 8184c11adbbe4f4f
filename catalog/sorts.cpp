// The sorts and the sorted listing: the full, field and two-field sorts put the sort index in
// key order by exchanges over a shrinking gap; the listing prints the records in that order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/run.h"

namespace catalog {

namespace {

enum class SortKind { Full, Field, TwoField };

// The state of one sort run; bounds, gap factor, swap and pass counts are single precision.
struct Sorter {
  RunState& st;
  SortKind kind;
  int n;            // record count
  long s1, l1;      // field 1 start and length, whole numbers
  long s2, l2;      // field 2 start and length, whole numbers
  float hi = 0;     // upper bound
  float lo = 0;     // lower bound
  float f = 0;      // gap factor
  float swaps = 0;  // exchanges of the current cycle
  float passes = 0;
  std::vector<int> rank;  // the place of each record number's key among all keys; equal keys
                          // share a place
};

// The part of text that begins at column start and is length characters long: shorter when
// the text ends first, empty when the start lies beyond the text or the length is below 1.
std::string_view part(std::string_view text, long start, long length) {
  if (length < 1 || start < 1 || start > static_cast<long>(text.size())) return {};
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

// The key of record text: the whole text, field 1, or fields 1 and 2 joined.
std::string keyOf(const Sorter& so, std::string_view text) {
  switch (so.kind) {
    case SortKind::Full:
      return std::string(text);
    case SortKind::Field:
      return std::string(part(text, so.s1, so.l1));
    case SortKind::TwoField:
      return std::string(part(text, so.s1, so.l1)).append(part(text, so.s2, so.l2));
  }
  return {};
}

// Cuts the key of every record once for the sort (the texts do not change while it runs) and
// ranks the keys: a key below another gets a lower rank, equal keys the same one.
void rankKeys(Sorter& so) {
  std::vector<std::string> keys(static_cast<size_t>(so.n) + 1);
  for (int k = 1; k <= so.n; ++k) keys[k] = keyOf(so, recordText(so.st.con, so.st.store, k));
  std::vector<int> order(static_cast<size_t>(so.n));
  for (int k = 1; k <= so.n; ++k) order[k - 1] = k;
  std::sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
  so.rank.assign(static_cast<size_t>(so.n) + 1, 0);
  int rank = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && keys[order[i - 1]] != keys[order[i]]) ++rank;
    so.rank[order[i]] = rank;
  }
}

// Compares the joined keys of slots j and k of the sort index, through their ranks, and
// exchanges the slots when the order is wrong: for wantBelow false when key(j) > key(k), for
// true when key(j) < key(k). A partner k outside 1 to N is skipped. True when it exchanged.
inline bool compareAndSwap(int16_t* index, const int* rank, int n, int j, int k, bool wantBelow) {
  if (k < 1 || k > n) return false;
  const int a = rank[index[j]];
  const int b = rank[index[k]];
  if (!(wantBelow ? a < b : a > b)) return false;
  std::swap(index[j], index[k]);
  return true;
}

// The whole part of a gap: the value is never negative, so below 2^24 (where every float is a
// whole number or lies between two) it is the value with its fraction dropped.
inline float gapFloor(float x) {
  return x >= 0 && x < 16777216.0f ? static_cast<float>(static_cast<int32_t>(x)) : std::floor(x);
}

// The upper bound at the start of a cycle and of the closing pass: the full sort lowers it only
// while LO + 2 < HI, the field sorts always.
void lowerUpperBound(Sorter& so) {
  if (so.kind != SortKind::Full || so.lo + 2 < so.hi) so.hi -= 1;
}

// The lower bound after the forward pass: the full sort raises it only while HI - 1 > LO.
void raiseLowerBound(Sorter& so) {
  if (so.kind != SortKind::Full || so.hi - 1 > so.lo) so.lo += 1;
}

// The forward pass, J from LO up to HI, each compared with the partner a gap ahead.
void forwardPass(Sorter& so) {
  int16_t* const index = so.st.store.sortIndex.data();
  const int* const rank = so.rank.data();
  const float hi = so.hi;
  const float f = so.f;
  float swaps = so.swaps;
  for (float j = so.lo; j <= hi; j += 1) {
    const float g = gapFloor((hi - j) * f);
    if (compareAndSwap(index, rank, so.n, static_cast<int>(j), static_cast<int>(j + g + 1),
                       false)) {
      swaps += 1;
    }
  }
  so.swaps = swaps;
}

// The backward pass, J from HI down to LO, each compared with the partner a gap behind.
void backwardPass(Sorter& so) {
  int16_t* const index = so.st.store.sortIndex.data();
  const int* const rank = so.rank.data();
  const float lo = so.lo;
  const float f = so.f;
  float swaps = so.swaps;
  for (float j = so.hi; j >= lo; j -= 1) {
    const float g = gapFloor((j - lo) * f);
    if (compareAndSwap(index, rank, so.n, static_cast<int>(j), static_cast<int>(j - g - 1), true)) {
      swaps += 1;
    }
  }
  so.swaps = swaps;
}

// The progress line: LO, HI and the swap count with the time, on rows 1 to 4 by the passes.
void progressLine(Sorter& so) {
  console::Console& con = so.st.con;
  const long c = console::wholeNumber(so.passes / 2.0f);
  con.locate(static_cast<int>(c % 4) + 1, 55);
  con.scr()
      .printUsing("#### ", {double(so.lo), double(so.hi), double(so.swaps)})
      .print(con.timeString())
      .print(" ")
      .nl();
}

// One cycle: the gap factor squared, a forward and a backward pass, the progress line and a
// poll of the keyboard (step 3). Returns true when something was exchanged.
bool cycle(Sorter& so) {
  so.passes += 1;
  so.swaps = 0;
  so.f = so.f * so.f;
  lowerUpperBound(so);
  forwardPass(so);
  so.passes += 1;
  raiseLowerBound(so);
  backwardPass(so);
  progressLine(so);
  so.st.pollHalt(kHaltSorts);
  return so.swaps > 0;
}

// The closing neighbour pass; returns true when it exchanged something (the cycles go on).
bool closingPass(Sorter& so) {
  so.passes += 1;
  so.swaps = 0;
  lowerUpperBound(so);
  int16_t* const index = so.st.store.sortIndex.data();
  for (float j = so.lo; j <= so.hi; j += 1) {
    if (compareAndSwap(index, so.rank.data(), so.n, static_cast<int>(j), static_cast<int>(j) + 1,
                       false)) {
      so.swaps += 1;
    }
  }
  if (so.kind == SortKind::Full) progressLine(so);
  return so.swaps > 0;
}

// Runs one of the three sorts: its title with the time at row 1, column 30, then cycles until
// one exchanges nothing and the closing pass confirms the order.
void runSort(RunState& st, SortKind kind) {
  static const char* const kTitles[] = {"FULL SORT ", "FIELD SORT ", "TWO FIELD SORT "};
  const SortFields& fl = st.fields;
  Sorter so{st,
            kind,
            recordCount(st.store),
            console::wholeNumber(fl.start1),
            console::wholeNumber(fl.stop1 - fl.start1 + 1),
            console::wholeNumber(fl.start2),
            console::wholeNumber(fl.stop2 - fl.start2 + 1),
            0,
            0,
            0,
            0,
            0,
            {}};
  st.con.locate(1, 30);
  st.con.scr().print(kTitles[static_cast<int>(kind)]).print(st.con.timeString()).nl();
  so.hi = static_cast<float>(so.n);
  so.lo = 1;
  so.f = st.settings.shrinkFactor;
  rankKeys(so);
  do {
    while (cycle(so)) {
    }
  } while (closingPass(so));
}

// The character code that places record text t before sorting: the s-th character from the
// end of t when field 1 starts beyond column 1 (the first when t is no longer), else the first.
int placementCode(const RunState& st, std::string_view t) {
  if (t.empty()) return 0;
  if (st.fields.start1 > 1) {
    const long s = console::wholeNumber(st.fields.start1);
    if (static_cast<long>(t.size()) > s) return static_cast<unsigned char>(t[t.size() - s]);
  }
  return static_cast<unsigned char>(t[0]);
}

// The pre-placement pass over more than 200 records: slot I is exchanged with a slot chosen
// from a character code of record I's text and from I itself.
void prePlace(RunState& st) {
  RecordStore& store = st.store;
  const int n = recordCount(store);
  const float fn = static_cast<float>(n);
  for (int i = 1; i <= n; ++i) {
    const float c = static_cast<float>(placementCode(st, recordText(st.con, store, i)));
    const float fi = static_cast<float>(i);
    long t = console::wholeNumber(fn * c / 100.0f + 100.0f * fi / fn + 1.0f);
    while (t > n) t = console::wholeNumber((static_cast<float>(t) - 1.0f) * 0.9f + 1.0f);
    std::swap(store.sortIndex[t], store.sortIndex[i]);
  }
}

// The line of position p (record i, entry number e) on channel out, with the disk label in the
// template tmpl.
void printSortedLine(RunState& st, console::Channel& out, int p, int i, int16_t e,
                     const char* tmpl) {
  const std::string text(recordText(st.con, st.store, i));
  const std::string label = diskLabel(st.con, st.store, i);
  out.printUsing("#### ", {double(p), double(i)})
      .print(text)
      .printUsing(tmpl, {label, double(e)})
      .nl();
}

}  // namespace

// The sort entry: when sorting was asked for, resets the sort index to record-number order,
// pre-places over 200 records and runs the chosen sort; then the sorted listing follows.
StepEntry sortEntry(RunState& st) {
  if (!isYes(st.settings.sortAnswer)) return StepEntry::EndOfRun;
  st.con.color(0, 7);
  const int n = recordCount(st.store);
  for (int p = 1; p <= n; ++p) st.store.sortIndex[p] = static_cast<int16_t>(p);
  if (n > 200) prePlace(st);
  if (st.fields.start1 < 1) {
    runSort(st, SortKind::Full);
  } else if (st.fields.start2 < 1) {
    runSort(st, SortKind::Field);
  } else {
    runSort(st, SortKind::TwoField);
  }
  return StepEntry::SortedListing;
}

// The sorted listing: every record but the disk header records in sort-index order with its
// position, record number, text, disk label and entry number; printer page breaks at the
// positions that are multiples of the lines per page. Polls once per position (step 4).
StepEntry sortedListing(RunState& st) {
  st.con.color(7, 0);
  const int n = recordCount(st.store);
  const long lines = console::wholeNumber(st.settings.linesPerPage);
  const char* const lptTemplate = edition().sortedPrinterRecord;
  for (int p = 1; p <= n; ++p) {
    const int i = st.store.sortIndex[p];
    st.pollHalt(kHaltSortedListing);
    const int16_t e = st.store.entryNumber[i];
    if (e == 0) continue;
    const bool printer = st.settings.printerOn;
    if (printer && lines >= 1 && p % lines == 0) st.con.lpt().formFeed();
    printSortedLine(st, st.con.scr(), p, i, e, "\\        \\ Rec:###");
    if (printer) printSortedLine(st, st.con.lpt(), p, i, e, lptTemplate);
  }
  return StepEntry::EndOfRun;
}

}  // namespace catalog
