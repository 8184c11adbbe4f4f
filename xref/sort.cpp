// The sort of the reference table: a spreading pass, two random passes, then exchange cycles
// with their progress line, until a cycle makes no exchange.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "console/format.h"
#include "frame/frame.h"
#include "xref/tolix.h"

namespace xref {

namespace {

using Entries = std::vector<std::string>;

constexpr float kShrink = 0.95f;  // brings a spreading target back into the table
constexpr int kRandomPasses = 2;

// The table as the sort sees it: each entry replaced by its rank among all entries (an entry
// below another has a lower rank, equal entries, being the same text, the same one), so that
// the passes compare and exchange small numbers; the texts take the sorted order at the end.
struct SortView {
  std::vector<int> rank;                  // rank of the entry at each 1-based position - 1
  std::vector<const std::string*> texts;  // the text of each rank

  explicit SortView(const Entries& e) : rank(e.size()) {
    std::vector<int> byText(e.size());
    for (size_t i = 0; i < byText.size(); ++i) byText[i] = static_cast<int>(i);
    std::sort(byText.begin(), byText.end(), [&e](int a, int b) { return e[a] < e[b]; });
    for (size_t i = 0; i < byText.size(); ++i) {
      if (i == 0 || e[byText[i - 1]] != e[byText[i]]) texts.push_back(&e[byText[i]]);
      rank[byText[i]] = static_cast<int>(texts.size()) - 1;
    }
  }
  long size() const { return static_cast<long>(rank.size()); }
  // True when the entry at position i orders before the one at position j.
  bool below(long i, long j) const { return rank[i - 1] < rank[j - 1]; }
  // The first character of the entry at position i.
  unsigned char first(long i) const { return static_cast<unsigned char>((*texts[rank[i - 1]])[0]); }
  void exchange(long i, long j) { std::swap(rank[i - 1], rank[j - 1]); }
  // The entries in the order the sort left them.
  Entries entries() const {
    Entries out;
    out.reserve(rank.size());
    for (int r : rank) out.push_back(*texts[r]);
    return out;
  }
};

// Brings a spreading target x into 1..n: shrunk while beyond n, moved up by i while below 1.
long spreadTarget(long x, long i, long n) {
  for (;;) {
    while (x > n) x = static_cast<long>(std::floor(kShrink * static_cast<float>(x)));
    if (x >= 1) return x;
    x = std::labs(x) + i;
  }
}

// Spreads the entries by their first character over the table.
void spreadingPass(SortView& e) {
  const long n = e.size();
  const float fn = static_cast<float>(n);
  for (long i = 1; i <= n; ++i) {
    const float a = static_cast<float>(e.first(i)) - 32.0f;
    const float target = a * fn / 128.0f + a * static_cast<float>(i) / fn;
    const long x = spreadTarget(static_cast<long>(std::floor(target)), i, n);
    if (!(x < i && e.below(x, i))) e.exchange(i, x);
  }
}

// One random pass: each entry is exchanged with a random later partner that orders before it.
void randomPass(console::Console& con, SortView& e) {
  const long n = e.size();
  for (long i = 1; i <= n; ++i) {
    const float r = con.rnd();
    long x = i + static_cast<long>(std::floor(static_cast<float>(n - i - 1) * r + 1.0f));
    if (x > n) x = n;
    if (e.below(x, i)) e.exchange(i, x);
  }
}

// The progress line on row 1 after a cycle, its colours alternating with the cycle count.
void showProgress(console::Console& con, long cycles, long lo, long hi, long exchanges) {
  const int q = static_cast<int>(cycles % 2);
  con.color(7 * q, 7 * (1 - q));
  con.locate(1, 40);
  con.scr().print(std::string(37, ' ')).nl();
  con.locate(1, 41);
  con.scr().print(con.timeString()).print(" SORT data ");
  con.scr().print(static_cast<float>(lo)).print(static_cast<float>(hi));
  con.scr().print(static_cast<float>(exchanges)).nl();
  con.flushSoon();
}

// The bounds of the part still unsorted and the positions of the latest exchanges.
struct SortState {
  long lo, hi, last, first;
};

// Forward pass over lo..hi; returns the exchanges made and lowers hi to the last of them.
long forwardPass(SortView& e, SortState& s) {
  long exchanges = 0;
  if (s.lo <= s.hi - 1) {
    // The rank moving up is carried along instead of being stored and loaded again.
    int* r = e.rank.data() - 1;  // r[i] is the rank at position i
    int carried = r[s.lo];
    for (long i = s.lo; i <= s.hi - 1; ++i) {
      const int next = r[i + 1];
      if (next < carried) {
        r[i] = next;
        ++exchanges;
        s.last = i;
      } else {
        r[i] = carried;
        carried = next;
      }
    }
    r[s.hi] = carried;
  }
  s.hi = s.last;
  return exchanges;
}

// Backward pass over hi..lo; returns the exchanges made and raises lo to the last of them.
long backwardPass(SortView& e, SortState& s) {
  long exchanges = 0;
  if (s.hi >= s.lo + 1) {
    int* r = e.rank.data() - 1;  // r[i] is the rank at position i
    int carried = r[s.hi];
    for (long i = s.hi; i >= s.lo + 1; --i) {
      const int next = r[i - 1];
      if (carried < next) {
        r[i] = next;
        ++exchanges;
        s.first = i - 1;
      } else {
        r[i] = carried;
        carried = next;
      }
    }
    r[s.lo] = carried;
  }
  s.lo = s.first;
  return exchanges;
}

// Exchange cycles until one makes no exchange. Returns false when the halt menu asked for the
// sort to start again.
bool exchangeCycles(console::Console& con, RunState& run, SortView& e) {
  const long n = e.size();
  SortState s{1, n, n, 1};
  run.sortCycles = 0;
  for (;;) {
    long exchanges = forwardPass(e, s);
    if (tolixHalt(con, HaltOpen::OnKey) == frame::HaltOutcome::GoNext) return false;
    exchanges += backwardPass(e, s);
    ++run.sortCycles;
    if (tolixHalt(con, HaltOpen::OnKey) == frame::HaltOutcome::GoNext) return false;
    showProgress(con, run.sortCycles, s.lo, s.hi, exchanges);
    if (exchanges == 0) return true;
  }
}

}  // namespace

void sortTable(console::Console& con, RunState& run) {
  SortView view(run.table.entries);
  do {
    spreadingPass(view);
    for (int pass = 0; pass < kRandomPasses; ++pass) randomPass(con, view);
  } while (!exchangeCycles(con, run, view));
  run.table.entries = view.entries();
}

}  // namespace xref
