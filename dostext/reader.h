// How the programs read a text file, item by item or line by line: one reader over bytes, used
// by the console's file table (over a window of the file) and by katuva --check (over a whole
// listing file), so that --check reads exactly as the analysers do.
//
// A line ends at CR (a LF right after it belongs to the line end) in a file that holds a CR,
// at LF in a file that holds none; it takes at most 255 characters, and what follows them is
// read as the next line. Bytes of code 0 are dropped and the byte 26 ends the data. An item
// skips leading blanks and ends at a comma or at the end of the line; an item that starts with
// a double quote runs to the closing quote, and the rest of the item up to its comma or line
// end is passed over.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dostext {

constexpr std::size_t kMaxLine = 255;  // characters a line or an item takes at most
constexpr char kEndOfFile = 26;        // the byte that ends a text file

// How the lines of a file end: not known yet (no CR or LF met so far), at CR, or at LF.
enum class LineEnds { Unknown, Cr, Lf };

// What the reader keeps between reads of one file.
struct ReadState {
  LineEnds lineEnds = LineEnds::Unknown;  // settled at the first CR or LF
  std::size_t line = 1;                   // line of the next byte, as the lines end
};

// A block of NUL bytes to compare runs with.
alignas(64) inline constexpr char kZeroBlock[512] = {};

// The length of the run of NUL bytes at the start of the n bytes at p: compared a block at a
// time (memcmp runs at memory speed), then 8 bytes and then one at a time.
inline std::size_t zeroRun(const char* p, std::size_t n) {
  std::size_t i = 0;
  while (i + sizeof kZeroBlock <= n && std::memcmp(p + i, kZeroBlock, sizeof kZeroBlock) == 0) {
    i += sizeof kZeroBlock;
  }
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    if (w != 0) break;
  }
  while (i < n && p[i] == '\0') ++i;
  return i;
}

// The bytes of a whole text held in memory, as the reader walks them.
//
// A reader's Bytes gives: int peek(std::size_t ahead = 0), the byte ahead of the read position
// (0: the next one) or -1 past the end; void advance(std::size_t count = 1); void skipZeros(),
// past a run of NUL bytes at the read position; bool restHoldsCr(), true when a CR stands at or
// after the read position. Bytes that also give std::string_view available(), the bytes from
// the read position on that are at hand (empty when more must be fetched), and bool fetch(),
// which makes at least one more byte available (false at the end), are read a run at a time.
struct TextBytes {
  std::string_view text;  // the whole text
  std::size_t pos = 0;    // the read position

  int peek(std::size_t ahead = 0) const {
    return pos + ahead < text.size() ? static_cast<unsigned char>(text[pos + ahead]) : -1;
  }
  void advance(std::size_t count = 1) { pos += count; }
  void skipZeros() { pos += zeroRun(text.data() + pos, text.size() - pos); }
  bool restHoldsCr() const { return text.find('\r', pos) != std::string_view::npos; }
  std::string_view available() const { return text.substr(pos); }
  bool fetch() const { return false; }
};

// True when no data remains: nothing but the end, or the end-of-file byte next.
template <class Bytes>
bool atEnd(Bytes& in) {
  const int c = in.peek();
  return c < 0 || c == kEndOfFile;
}

// True when a line end starts at the read position: CR in a file that holds one, LF in a file
// that holds none. Which kind the file has is settled at its first CR or LF.
template <class Bytes>
bool atLineEnd(Bytes& in, ReadState& state) {
  const int c = in.peek();
  if (c == '\r') {
    if (state.lineEnds == LineEnds::Unknown) state.lineEnds = LineEnds::Cr;
    return state.lineEnds == LineEnds::Cr;
  }
  if (c != '\n') return false;
  if (state.lineEnds == LineEnds::Unknown) {
    state.lineEnds = in.restHoldsCr() ? LineEnds::Cr : LineEnds::Lf;
  }
  return state.lineEnds == LineEnds::Lf;
}

// Takes the line end at the read position: LF alone, or CR with a LF right after it.
template <class Bytes>
void takeLineEnd(Bytes& in, ReadState& state) {
  const bool cr = in.peek() == '\r';
  in.advance();
  if (cr && in.peek() == '\n') in.advance();
  ++state.line;
}

// The bytes at which a run of ordinary characters stops: CR, LF, NUL, the end-of-file byte
// and, for an item, the comma.
struct StopBytes {
  std::array<bool, 256> line{};  // a line's
  std::array<bool, 256> item{};  // an item's
  constexpr StopBytes() {
    for (unsigned char c : {'\r', '\n', '\0', static_cast<char>(kEndOfFile)}) {
      line[c] = true;
      item[c] = true;
    }
    item[static_cast<unsigned char>(',')] = true;
  }
};
inline constexpr StopBytes kStopBytes{};

// The bytes from p on (at most limit) before the first stop byte: sixteen looked at a time
// while sixteen remain (the usual line is read in three looks), the rest one by one.
inline std::size_t runLength(const char* p, std::size_t limit, bool stopAtComma) {
  std::size_t run = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8(static_cast<char>(kEndOfFile));
  const __m128i comma = _mm_set1_epi8(stopAtComma ? ',' : '\r');
  for (; run + 16 <= limit; run += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + run));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
    const __m128i others =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, eof));
    const __m128i stops = _mm_or_si128(_mm_or_si128(ends, others), _mm_cmpeq_epi8(v, comma));
    const int found = _mm_movemask_epi8(stops);
    if (found != 0)
      return run + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
  }
#endif
  const std::array<bool, 256>& stops = stopAtComma ? kStopBytes.item : kStopBytes.line;
  while (run < limit && !stops[static_cast<unsigned char>(p[run])]) ++run;
  return run;
}

// Bytes that show the reader what they hold in memory (available and fetch), so that it can
// take a line or an item as runs.
template <class Bytes>
concept WindowedBytes = requires(Bytes& in) {
  { in.available() } -> std::convertible_to<std::string_view>;
  { in.fetch() } -> std::convertible_to<bool>;
};

// The reading of readUpTo byte by byte, for Bytes that only peek and advance.
template <class Bytes>
void readUpToByBytes(Bytes& in, ReadState& state, bool stopAtComma, std::string& out) {
  const std::size_t start = out.size();
  while (!atEnd(in)) {
    if (atLineEnd(in, state)) {
      takeLineEnd(in, state);
      break;
    }
    const int c = in.peek();
    if (stopAtComma && c == ',') break;
    if (c == '\0') {  // NUL bytes are dropped, a whole run of them at once
      in.skipZeros();
      continue;
    }
    in.advance();
    out += static_cast<char>(c);
    if (out.size() - start == kMaxLine) {
      if (atLineEnd(in, state)) takeLineEnd(in, state);
      break;
    }
  }
}

// The reading of readUpTo for bytes that show what they hold: the characters between two stop
// bytes taken as one run.
template <WindowedBytes Bytes>
void readUpToByRuns(Bytes& in, ReadState& state, bool stopAtComma, std::string& out) {
  const std::size_t start = out.size();
  for (;;) {
    const std::string_view w = in.available();
    if (w.empty()) {
      if (!in.fetch()) return;  // the end of the data
      continue;
    }
    const std::size_t room = kMaxLine - (out.size() - start);
    const std::size_t limit = w.size() < room ? w.size() : room;
    const std::size_t run = runLength(w.data(), limit, stopAtComma);
    if (run > 0) {
      out.append(w.data(), run);
      in.advance(run);
      if (out.size() - start == kMaxLine) {
        if (atLineEnd(in, state)) takeLineEnd(in, state);
        return;
      }
      if (run == w.size()) continue;
    }
    // a stop byte at the read position
    const char c = w[run];
    if (c == kEndOfFile) return;
    if (c == '\0') {  // NUL bytes are dropped, a whole run of them at once
      in.skipZeros();
      continue;
    }
    if (c == ',') return;  // only an item stops at a comma
    if (atLineEnd(in, state)) {
      takeLineEnd(in, state);
      return;
    }
    in.advance();  // a CR or LF that does not end a line here is an ordinary character
    out += c;
    if (out.size() - start == kMaxLine) {
      if (atLineEnd(in, state)) takeLineEnd(in, state);
      return;
    }
  }
}

// Reads characters up to a line end (taken), the end of the data, the limit of 255
// characters, or, when stopAtComma, a comma (left in place), appending them to out. NUL bytes
// are dropped. A line end right after 255 characters belongs to the line.
template <class Bytes>
void readUpTo(Bytes& in, ReadState& state, bool stopAtComma, std::string& out) {
  if constexpr (WindowedBytes<Bytes>) {
    readUpToByRuns(in, state, stopAtComma, out);
  } else {
    readUpToByBytes(in, state, stopAtComma, out);
  }
}

// The same, as a new string.
template <class Bytes>
std::string readUpTo(Bytes& in, ReadState& state, bool stopAtComma) {
  std::string out;
  readUpTo(in, state, stopAtComma, out);
  return out;
}

// Takes the comma that ended an item.
template <class Bytes>
void takeComma(Bytes& in) {
  if (in.peek() == ',') in.advance();
}

// Reads a quoted item from just after its opening quote to the closing quote, then skips the
// rest of the item up to its comma or line end. Like a line, a quoted item takes at most 255
// characters; what follows them is read as the next item.
template <class Bytes>
std::string readQuoted(Bytes& in, ReadState& state) {
  std::string out;
  while (!atEnd(in) && !atLineEnd(in, state) && in.peek() != '"') {
    if (out.size() == kMaxLine) return out;
    const int c = in.peek();
    if (c != '\0') out += static_cast<char>(c);
    in.advance();
  }
  if (!atEnd(in) && in.peek() == '"') in.advance();
  readUpTo(in, state, true);
  takeComma(in);
  return out;
}

// Reads one line (see readUpTo). The caller makes sure data remains (atEnd is false).
template <class Bytes>
std::string readLine(Bytes& in, ReadState& state) {
  return readUpTo(in, state, false);
}

// Reads one line into line, which is cleared first (its room is kept from line to line).
template <class Bytes>
void readLine(Bytes& in, ReadState& state, std::string& line) {
  line.clear();
  readUpTo(in, state, false, line);
}

// Reads one item into item (cleared first, its room kept from item to item): blanks skipped,
// then a quoted item or the text up to a comma or the line end. The caller makes sure data
// remains (atEnd is false).
template <class Bytes>
void readItem(Bytes& in, ReadState& state, std::string& item) {
  item.clear();
  while (in.peek() == ' ') in.advance();
  if (in.peek() == '"') {
    in.advance();
    item = readQuoted(in, state);
    return;
  }
  readUpTo(in, state, true, item);
  takeComma(in);
}

// The same as a new string.
template <class Bytes>
std::string readItem(Bytes& in, ReadState& state) {
  std::string item;
  readItem(in, state, item);
  return item;
}

}  // namespace dostext
