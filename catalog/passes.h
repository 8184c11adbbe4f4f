// The neighbour passes of the sorts: the sort index and the ranks of its slots, and a pass that
// compares each slot with its neighbour only, exchanging the pairs out of order.
#pragma once

#include <cstdint>

namespace catalog {

// The sort index and the ranks of its slots, exchanged together.
struct Slots {
  int16_t* index;
  int* rank;
  int n;
};

// A pass whose gaps are all 0 compares neighbours only: forward, slot J with J + 1 for J from
// lo to hi; backward (wantBelow), slot J with J - 1 for J from hi down to lo; a pair is
// exchanged when the first rank is above the second (below, backward), so that each pass
// carries a slot on while it stays out of order with the next. Returns the exchanges. Ranks
// and record numbers are below 32768.
template <bool wantBelow>
int neighbourPass(const Slots& s, int lo, int hi);

// The two ways of a pass: the carries one at a time (found four slots at a time), and blocks
// of four slots worked out at once without a guess at where a carry ends, which needs SSE4.1
// (neighbourBlocksAvailable). neighbourPass takes the blocks where it can.
template <bool wantBelow>
int neighbourPassByCarries(const Slots& s, int lo, int hi);
template <bool wantBelow>
int neighbourPassByBlocks(const Slots& s, int lo, int hi);
bool neighbourBlocksAvailable();

}  // namespace catalog
