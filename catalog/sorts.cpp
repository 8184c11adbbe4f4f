// The sorts and the sorted listing: the full, field and two-field sorts put the sort index in
// key order by exchanges over a shrinking gap; the listing prints the records in that order.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/passes.h"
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
  std::vector<int> rank;      // the place of each record number's key among all keys; equal keys
                              // share a place
  std::vector<int> slotRank;  // the rank of the record at each slot of the sort index, kept
                              // beside it (exchanged with it)
};

// The part of text that begins at column start and is length characters long: shorter when
// the text ends first, empty when the start lies beyond the text or the length is below 1.
std::string_view part(std::string_view text, long start, long length) {
  if (length < 1 || start < 1 || start > static_cast<long>(text.size())) return {};
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

// Appends the key of record text to keys: the whole text, field 1, or fields 1 and 2 joined.
void appendKey(const Sorter& so, std::string_view text, std::string& keys) {
  switch (so.kind) {
    case SortKind::Full:
      keys.append(text);
      return;
    case SortKind::Field:
      keys.append(part(text, so.s1, so.l1));
      return;
    case SortKind::TwoField:
      keys.append(part(text, so.s1, so.l1)).append(part(text, so.s2, so.l2));
      return;
  }
}

// The first eight bytes of key (zeros after a shorter one), the first the highest: two keys
// whose numbers differ are in the order of their numbers; equal numbers say nothing.
uint64_t keyHead(std::string_view key) {
  uint64_t head = 0;
  const size_t n = std::min<size_t>(key.size(), 8);
  for (size_t i = 0; i < 8; ++i) {
    head = head << 8 | (i < n ? static_cast<unsigned char>(key[i]) : 0u);
  }
  return head;
}

// Cuts the key of every record once for the sort (the texts do not change while it runs), all
// of them side by side in one string, and ranks the keys: a key below another gets a lower
// rank, equal keys the same one.
void rankKeys(Sorter& so) {
  std::string all;
  const std::vector<std::string_view> keys = sideBySide(so.n, all, [&so](int k, std::string& to) {
    appendKey(so, recordText(so.st.con, so.st.store, k), to);
  });
  // Each key's first eight bytes as a number whose order is theirs: the keys are put in the
  // order of these numbers by their bytes, lowest first, each pass keeping the order of the
  // one before (no comparison, so no guess about its outcome); keys whose numbers are equal
  // are then put in order by their texts.
  struct Sortable {
    uint64_t head;
    int k;
  };
  const auto count = static_cast<size_t>(so.n);
  std::vector<Sortable> order(count), spare(count);
  for (int k = 1; k <= so.n; ++k) order[k - 1] = {keyHead(keys[k]), k};
  for (int shift = 0; shift < 64; shift += 8) {
    std::array<size_t, 257> start{};  // where the keys of each byte value begin
    for (const Sortable& s : order) ++start[((s.head >> shift) & 0xff) + 1];
    if (std::find(start.begin() + 1, start.end(), count) != start.end()) continue;  // one value
    for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    for (const Sortable& s : order) spare[start[(s.head >> shift) & 0xff]++] = s;
    order.swap(spare);
  }
  for (size_t i = 0; i < count;) {
    size_t end = i + 1;
    while (end < count && order[end].head == order[i].head) ++end;
    if (end - i > 1) {
      std::sort(order.begin() + static_cast<ptrdiff_t>(i),
                order.begin() + static_cast<ptrdiff_t>(end),
                [&keys](const Sortable& a, const Sortable& b) { return keys[a.k] < keys[b.k]; });
    }
    i = end;
  }
  so.rank.assign(static_cast<size_t>(so.n) + 1, 0);
  int rank = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && (order[i - 1].head != order[i].head || keys[order[i - 1].k] != keys[order[i].k])) {
      ++rank;
    }
    so.rank[order[i].k] = rank;
  }
}

// Compares the joined keys of slots j and k of the sort index, through the ranks beside it,
// and exchanges the slots when the order is wrong: for wantBelow false when key(j) > key(k),
// for true when key(j) < key(k). A partner k outside 1 to N is skipped. Returns 1 when it
// exchanged, else 0.
template <bool wantBelow>
inline int compareAndSwap(const Slots& s, int j, int k) {
  if (k < 1 || k > s.n) return 0;
  const int a = s.rank[j];
  const int b = s.rank[k];
  if (!(wantBelow ? a < b : a > b)) return 0;
  s.rank[j] = b;
  s.rank[k] = a;
  std::swap(s.index[j], s.index[k]);
  return 1;
}

// The sort index of so with the ranks of its slots.
Slots slotsOf(Sorter& so) {
  return {so.st.store.sortIndex.data(), so.slotRank.data(), so.n};
}

// The whole part of a gap: the value is never negative, so below 2^24 (where every float is a
// whole number or lies between two) it is the value with its fraction dropped.
inline int gapFloor(float x) {
  return x >= 0 && x < 16777216.0f ? static_cast<int>(x) : static_cast<int>(std::floor(x));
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

// The bounds LO and HI are whole numbers well below 2^24, and so are the gaps: the passes step
// J as an integer, and J + G + 1 (J - G - 1) is the same whole number in either arithmetic.
// The gap itself is the single-precision product, rounded down, once per J.

// The forward pass, J from LO up to HI, each compared with the partner a gap ahead.
void forwardPass(Sorter& so) {
  const Slots s = slotsOf(so);
  const int lo = static_cast<int>(so.lo), hi = static_cast<int>(so.hi);
  const float fhi = so.hi;
  const float f = so.f;
  // the gap is largest at J = LO (the product of a smaller number is never larger)
  if (lo > hi || gapFloor((fhi - so.lo) * f) == 0) {
    so.swaps += static_cast<float>(neighbourPass<false>(s, lo, hi));
    return;
  }
  int swaps = 0;
  float fj = so.lo;  // J in single precision, counted on with it (exact below 2^24)
  for (int j = lo; j <= hi; ++j, fj += 1.0f) {
    const int g = gapFloor((fhi - fj) * f);
    if (g == 0) {  // the gaps only shrink as J rises: from here on, neighbours
      swaps += neighbourPass<false>(s, j, hi);
      break;
    }
    swaps += compareAndSwap<false>(s, j, j + g + 1);
  }
  so.swaps += static_cast<float>(swaps);
}

// The backward pass, J from HI down to LO, each compared with the partner a gap behind.
void backwardPass(Sorter& so) {
  const Slots s = slotsOf(so);
  const int lo = static_cast<int>(so.lo), hi = static_cast<int>(so.hi);
  const float flo = so.lo;
  const float f = so.f;
  // the gap is largest at J = HI
  if (lo > hi || gapFloor((so.hi - flo) * f) == 0) {
    so.swaps += static_cast<float>(neighbourPass<true>(s, lo, hi));
    return;
  }
  int swaps = 0;
  float fj = so.hi;  // J in single precision, counted down with it (exact below 2^24)
  for (int j = hi; j >= lo; --j, fj -= 1.0f) {
    const int g = gapFloor((fj - flo) * f);
    if (g == 0) {  // the gaps only shrink as J falls: from here on, neighbours
      swaps += neighbourPass<true>(s, lo, j);
      break;
    }
    swaps += compareAndSwap<true>(s, j, j - g - 1);
  }
  so.swaps += static_cast<float>(swaps);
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
  so.swaps += static_cast<float>(
      neighbourPass<false>(slotsOf(so), static_cast<int>(so.lo), static_cast<int>(so.hi)));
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
            {},
            {}};
  st.con.locate(1, 30);
  st.con.scr().print(kTitles[static_cast<int>(kind)]).print(st.con.timeString()).nl();
  so.hi = static_cast<float>(so.n);
  so.lo = 1;
  so.f = st.settings.shrinkFactor;
  rankKeys(so);
  so.slotRank.assign(static_cast<size_t>(so.n) + 1, 0);
  for (int p = 1; p <= so.n; ++p) so.slotRank[p] = so.rank[st.store.sortIndex[p]];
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

// The beginning of the sorted listing's line of position p (record i) that the screen and the
// printer share: position and record number, then the record text.
void sortedLineHead(RunState& st, console::PrintLine& line, int p, int i) {
  static const console::UsingFormat kNumbers("#### ");
  line.formatted(kNumbers, {p, i}).text(recordText(st.con, st.store, i));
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
  static const console::UsingFormat kScreenTail("\\        \\ Rec:###");
  static const console::UsingFormat kPrinterTail(edition().sortedPrinterRecord);
  console::PrintLine line;
  for (int p = 1; p <= n; ++p) {
    const int i = st.store.sortIndex[p];
    st.pollHalt(kHaltSortedListing);
    const int16_t e = st.store.entryNumber[i];
    if (e == 0) continue;
    const bool printer = st.settings.printerOn;
    if (printer && lines >= 1 && p % lines == 0) st.con.lpt().formFeed();
    // the text is set in the line before the label is looked up, which may reuse its room
    line.cut(0);
    sortedLineHead(st, line, p, i);
    const size_t head = line.size();
    const std::string label = diskLabel(st.con, st.store, i);
    st.con.scr().print(line.formatted(kScreenTail, {label, e}).view()).nl();
    if (!printer) continue;
    line.cut(head);
    st.con.lpt().print(line.formatted(kPrinterTail, {label, e}).view()).nl();
  }
  return StepEntry::EndOfRun;
}

}  // namespace catalog
