// The neighbour passes of the sorts, in two ways (see passes.h).
#include "catalog/passes.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

#include "console/cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define KATUV_BLOCK_PASSES 1
#include <immintrin.h>
#endif

namespace catalog {

namespace {

// Where a pass runs: J from first to last (down for wantBelow), its partners in 1 to N; end is
// the J after the last.
struct PassBounds {
  int first, last, end;
  bool empty;
};

template <bool wantBelow>
inline PassBounds boundsOf(const Slots& s, int lo, int hi) {
  const int first = wantBelow ? hi : lo;
  const int last = wantBelow ? std::max(lo, 2) : std::min(hi, s.n - 1);
  return {first, last, last + (wantBelow ? -1 : 1), wantBelow ? first < last : first > last};
}

// The first slot J from j on (up to last, down to last for wantBelow) that is out of order
// with its neighbour (J + 1, J - 1 for wantBelow), or the slot after last when there is none.
// Four neighbours are compared at a time while four remain.
template <bool wantBelow>
inline int nextOutOfOrder(const int* rank, int j, int last) {
#if defined(__SSE2__)
  if constexpr (!wantBelow) {
    for (; j + 3 <= last; j += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rank + j));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rank + j + 1));
      const int wrong = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(a, b)));
      if (wrong != 0) return j + std::countr_zero(static_cast<unsigned>(wrong));
    }
  } else {
    for (; j - 3 >= last; j -= 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rank + j - 3));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rank + j - 4));
      const int wrong = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(b, a)));
      if (wrong != 0) return j - 3 + (31 - std::countl_zero(static_cast<unsigned>(wrong)));
    }
  }
#endif
  constexpr int step = wantBelow ? -1 : 1;
  const int end = last + step;
  auto outOfOrder = [](int a, int b) { return wantBelow ? a < b : a > b; };
  while (j != end && !outOfOrder(rank[j], rank[j + step])) j += step;
  return j;
}

}  // namespace

// The pass by carries: it runs to the next pair out of order, then carries that pair's slot
// on while it stays out of order with the next one, each step an exchange; then runs on.
template <bool wantBelow>
int neighbourPassByCarries(const Slots& s, int lo, int hi) {
  constexpr int step = wantBelow ? -1 : 1;
  const PassBounds bounds = boundsOf<wantBelow>(s, lo, hi);
  if (bounds.empty) return 0;
  const int first = bounds.first, last = bounds.last, end = bounds.end;
  int* const rank = s.rank;
  int16_t* const index = s.index;
  auto outOfOrder = [](int a, int b) { return wantBelow ? a < b : a > b; };
  int swaps = 0;
  for (int j = first;;) {
    j = nextOutOfOrder<wantBelow>(rank, j, last);
    if (j == end) return swaps;
    const int carried = rank[j];
    const int16_t carriedIndex = index[j];
    do {
      rank[j] = rank[j + step];
      index[j] = index[j + step];
      j += step;
      ++swaps;
    } while (j != end && outOfOrder(carried, rank[j + step]));
    rank[j] = carried;
    index[j] = carriedIndex;
    if (j == end) return swaps;
    j += step;  // J is in order with the next now
  }
}

#if defined(KATUV_BLOCK_PASSES)
namespace {

// Four lanes of 32 bits moved up by n lanes, the lowest number coming in below.
template <int n>
[[gnu::target("sse4.1")]] inline __m128i lanesUp(__m128i v) {
  return _mm_alignr_epi8(v, _mm_set1_epi32(INT_MIN), 16 - 4 * n);
}

// The shuffle that takes the 16-bit lane of each tag (0 to 7) of the four in low and the four
// in high, into lanes 0 to 3 and 4 to 7: bytes 2 t and 2 t + 1 for a tag t.
[[gnu::target("sse4.1")]] inline __m128i laneShuffle(__m128i low, __m128i high) {
  const __m128i lanes = _mm_packs_epi32(low, high);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(lanes, 9), _mm_slli_epi16(lanes, 1)),
                      _mm_set1_epi16(0x0100));
}

// The bits set in each number of four bits (the processor may have no instruction for it).
constexpr int kBitsOfFour[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// The pass by blocks. The slot being carried (the hand) meets the next four slots at once:
// each slot's rank times 8 plus its place in the block (1 to 4, the hand 0) orders the slots
// by rank and, among equal ranks, the later one above, which is the one a pass carries on
// (equal ranks are never exchanged). Then the largest before each slot (the hand included) is
// the slot carried up to it: the smaller of it and the slot stays there, and where the slot is
// the smaller one they were exchanged; the largest of all is the hand after the block. The
// backward pass is the forward one over the slots in its order with their ranks negated.
template <bool wantBelow>
[[gnu::target("sse4.1"), gnu::noinline]] int passByBlocks(const Slots& s, int lo, int hi) {
  constexpr int step = wantBelow ? -1 : 1;
  const PassBounds bounds = boundsOf<wantBelow>(s, lo, hi);
  if (bounds.empty) return 0;
  const int first = bounds.first, last = bounds.last, end = bounds.end;
  int* const rank = s.rank;
  int16_t* const index = s.index;
  auto ordered = [](int r) { return wantBelow ? -r : r; };
  const __m128i places = _mm_setr_epi32(1, 2, 3, 4);
  const __m128i placeBits = _mm_set1_epi32(7);
  __m128i hand = _mm_set1_epi32(ordered(rank[first]) * 8);
  __m128i handIndex = _mm_cvtsi32_si128(static_cast<uint16_t>(index[first]));
  int swaps = 0;
  int j = first;
  while (wantBelow ? j - 3 >= last : j + 3 <= last) {
    __m128i ranks, indexes;  // the four slots after the hand, in the pass's order
    if constexpr (wantBelow) {
      ranks = _mm_sub_epi32(
          _mm_setzero_si128(),
          _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rank + j - 4)), 0x1B));
      indexes = _mm_shufflelo_epi16(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(index + j - 4)), 0x1B);
    } else {
      ranks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rank + j + 1));
      indexes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(index + j + 1));
    }
    const __m128i keyed = _mm_add_epi32(_mm_slli_epi32(ranks, 3), places);
    __m128i upTo = _mm_max_epi32(keyed, lanesUp<1>(keyed));
    upTo = _mm_max_epi32(upTo, lanesUp<2>(upTo));
    const __m128i carried = _mm_max_epi32(lanesUp<1>(upTo), hand);
    const int exchanged = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(carried, keyed)));
    swaps += kBitsOfFour[exchanged];
    const __m128i stays = _mm_min_epi32(carried, keyed);
    __m128i staysRank = _mm_srai_epi32(stays, 3);
    const __m128i top = _mm_max_epi32(hand, _mm_shuffle_epi32(upTo, 0xFF));
    hand = _mm_andnot_si128(placeBits, top);
    // record numbers: lane 0 the hand's, lanes 1 to 4 the block's, taken by place, those that
    // stay in lanes 0 to 3 and the new hand's in lanes 4 to 7
    const __m128i table = _mm_blend_epi16(_mm_slli_si128(indexes, 2), handIndex, 1);
    __m128i staysIndex = _mm_shuffle_epi8(
        table, laneShuffle(_mm_and_si128(stays, placeBits), _mm_and_si128(top, placeBits)));
    handIndex = _mm_srli_si128(staysIndex, 8);
    if constexpr (wantBelow) {
      staysRank = _mm_shuffle_epi32(_mm_sub_epi32(_mm_setzero_si128(), staysRank), 0x1B);
      staysIndex = _mm_shufflelo_epi16(staysIndex, 0x1B);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rank + j - 3), staysRank);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(index + j - 3), staysIndex);
      j -= 4;
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rank + j), staysRank);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(index + j), staysIndex);
      j += 4;
    }
  }
  // the rest slot by slot, the hand held in scalars
  int carriedRank = ordered(_mm_cvtsi128_si32(hand) >> 3);
  auto carriedIndex = static_cast<int16_t>(_mm_extract_epi16(handIndex, 0));
  for (; j != end; j += step) {
    const int next = rank[j + step];
    if (wantBelow ? carriedRank < next : carriedRank > next) {
      rank[j] = next;
      index[j] = index[j + step];
      ++swaps;
    } else {
      rank[j] = carriedRank;
      index[j] = carriedIndex;
      carriedRank = next;
      carriedIndex = index[j + step];
    }
  }
  rank[end] = carriedRank;
  index[end] = carriedIndex;
  return swaps;
}

}  // namespace

template <bool wantBelow>
int neighbourPassByBlocks(const Slots& s, int lo, int hi) {
  return passByBlocks<wantBelow>(s, lo, hi);
}

bool neighbourBlocksAvailable() {
  return console::cpuHasSse41();
}
#else
template <bool wantBelow>
int neighbourPassByBlocks(const Slots& s, int lo, int hi) {
  return neighbourPassByCarries<wantBelow>(s, lo, hi);
}

bool neighbourBlocksAvailable() {
  return false;
}
#endif

template <bool wantBelow>
int neighbourPass(const Slots& s, int lo, int hi) {
  static const bool blocks = neighbourBlocksAvailable();
  return blocks ? neighbourPassByBlocks<wantBelow>(s, lo, hi)
                : neighbourPassByCarries<wantBelow>(s, lo, hi);
}

template int neighbourPass<false>(const Slots&, int, int);
template int neighbourPass<true>(const Slots&, int, int);
template int neighbourPassByCarries<false>(const Slots&, int, int);
template int neighbourPassByCarries<true>(const Slots&, int, int);
template int neighbourPassByBlocks<false>(const Slots&, int, int);
template int neighbourPassByBlocks<true>(const Slots&, int, int);

}  // namespace catalog
