// The console of one run: virtual screen, print channels, prompted input, clock, random
// numbers, delay ticks, and the end of a program.
#include "console/console.h"

#include <sys/stat.h>
#include <time.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "console/cpu.h"
#include "console/keys.h"
#include "host/io.h"

namespace console {

namespace {

constexpr long kFrameMs = 20;             // a long phase shows the screen at most this often
constexpr int kMostPollsPerReading = 64;  // polls between two readings of the clock, at most
const char* const kIllegal = "Illegal function call";

// Print channel onto the screen at the cursor.
class ScreenChannel : public Channel {
 public:
  explicit ScreenChannel(Console& con) : con_(con) {}
  int column() const override { return con_.screen().col; }

 protected:
  void emit(std::string_view bytes) override { con_.putText(bytes); }
  void lineEnd() override { con_.newLine(); }
  int width() const override { return kCols; }

 private:
  Console& con_;
};

// Print channel onto the printer.
class PrinterChannel : public Channel {
 public:
  explicit PrinterChannel(Printer& printer) : printer_(printer) {}
  int column() const override { return printer_.column(); }

 protected:
  void emit(std::string_view bytes) override { printer_.write(bytes); }
  void lineEnd() override { printer_.lineEnd(); }

 private:
  Printer& printer_;
};

// Print channel onto open file n.
class FileChannel : public Channel {
 public:
  FileChannel(FileTable& files, int n) : files_(files), n_(n) {}
  int column() const override { return files_.column(n_); }

 protected:
  void emit(std::string_view bytes) override { files_.write(n_, bytes); }
  void lineEnd() override { files_.lineEnd(n_); }

 private:
  FileTable& files_;
  int n_;
};

// The answer of a string input: trimmed, up to the first comma; a quoted answer keeps its
// blanks and commas.
std::string stringAnswer(std::string_view typed) {
  std::string_view s = host::trimmed(typed);
  if (!s.empty() && s.front() == '"') {
    s.remove_prefix(1);
    size_t close = s.find('"');
    return std::string(close == std::string_view::npos ? s : s.substr(0, close));
  }
  size_t comma = s.find(',');
  if (comma != std::string_view::npos) s = host::trimmed(s.substr(0, comma));
  return std::string(s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Console: screen
// ---------------------------------------------------------------------------------------------

Console::Console(std::unique_ptr<Backend> backend, ConsoleOptions options)
    : backend_(std::move(backend)), options_(std::move(options)) {
  Printer::Hooks hooks;
  hooks.waitWritable = [this](int fd, int ms) {
    clockAtEveryPoll();  // a printer that keeps the run waiting: the next poll reads the clock
    return backend_->waitWritable(fd, ms);
  };
  hooks.forbidden = [this](dev_t device, ino_t inode) { return files_->roleOf(device, inode); };
  printer_ = std::make_unique<Printer>(options_.printerTarget, options_.printerCapture,
                                       std::move(hooks), options_.printerTimeoutMs);
  files_ = std::make_unique<FileTable>(options_.names, *printer_);
  screenChannel_ = std::make_unique<ScreenChannel>(*this);
  printerChannel_ = std::make_unique<PrinterChannel>(*printer_);
  for (auto& c : screen_.cells) c = Cell{};
  screen_.cursorVisible = false;
  pollsKeys_ = backend_->pollsKeys();
}

Console::~Console() = default;

Cell Console::cellOf(uint8_t ch) const {
  return Cell{ch, static_cast<uint8_t>(screen_.fg), static_cast<uint8_t>(screen_.bg & 7)};
}

void Console::cls() {
  screen_.cells.fill(cellOf(' '));
  changedRows_ = kAllRows;
  screen_.row = 1;
  screen_.col = 1;
}

void Console::locate(int row) {
  if (row < 1 || row > kRows) throw Failure(kIllegal);
  screen_.row = row;
  if (screen_.col > kCols) screen_.col = kCols;
}

void Console::locate(int row, int col) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) throw Failure(kIllegal);
  screen_.row = row;
  screen_.col = col;
}

void Console::color(std::optional<int> fg, std::optional<int> bg, std::optional<int> border) {
  if ((fg && (*fg < 0 || *fg > 31)) || (bg && (*bg < 0 || *bg > 15)) ||
      (border && (*border < 0 || *border > 15)))
    throw Failure(kIllegal);
  if (fg) screen_.fg = *fg;
  if (bg) screen_.bg = *bg;
  if (border) screen_.border = *border;
}

std::string Console::rowText(int row) const {
  std::string text(kCols, ' ');
  for (int c = 1; c <= kCols; ++c) text[c - 1] = static_cast<char>(screen_.at(row, c).ch);
  return text;
}

Channel& Console::scr() {
  return *screenChannel_;
}
Channel& Console::lpt() {
  return *printerChannel_;
}

Channel& Console::file(int n) {
  if (!files_->isOpen(n)) throw Failure("Bad file number");
  if (fileChannels_.size() <= static_cast<size_t>(n)) fileChannels_.resize(n + 1);
  if (!fileChannels_[n]) fileChannels_[n] = std::make_unique<FileChannel>(*files_, n);
  return *fileChannels_[n];
}

void Console::scrollUp() {
  ++scrolls_;
  screen_.scrollUp(cellOf(' '));
  changedRows_ = kAllRows;
}

void Console::newLine() {
  screen_.col = 1;
  if (screen_.row == kRows) {
    scrollUp();
  } else {
    ++screen_.row;
  }
}

void Console::putChar(uint8_t ch) {
  if (screen_.col > kCols) newLine();  // the wrap left pending at the end of a row
  screen_.at(screen_.row, screen_.col) = cellOf(ch);
  changedRows_ |= rowBit(screen_.row);
  ++screen_.col;
}

namespace {

// Writes the characters at text into the cells from out on, eight at a time while eight of the
// n remain: the eight characters of a word spread into the three words of the pen's colours
// (the cell words of the pen with no character). Returns how many it wrote.
size_t putEightsPlain(uint8_t* out, const char* text, size_t n, const CellWords& pen) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8, out += 24) {
    uint64_t t;  // characters 0-7 in bytes 0-7
    std::memcpy(&t, text + i, 8);
    const uint64_t w0 = pen.w0 | (t & 0xff) | (t & 0xff00) << 16 | (t & 0xff0000) << 32;
    const uint64_t w1 =
        pen.w1 | (t & 0xff000000) >> 16 | (t & 0xff00000000) | (t & 0xff0000000000) << 16;
    const uint64_t w2 = pen.w2 | (t & 0xff000000000000) >> 32 | (t & 0xff00000000000000) >> 16;
    std::memcpy(out, &w0, 8);
    std::memcpy(out + 8, &w1, 8);
    std::memcpy(out + 16, &w2, 8);
  }
  return i;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The shuffles that set cells from characters, and the colours of a pen in the three places
// they take in 48 bytes of cells.
struct ShuffledPen {
  __m128i take0, take1, take2;
  __m128i colours0, colours1, colours2;
};

[[gnu::target("ssse3")]] inline ShuffledPen shuffledPen(Cell pen) {
  ShuffledPen s;
  // the byte of the 16 characters for each byte of cells, -1 (zero) where a colour goes
  s.take0 = _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5);
  s.take1 = _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1);
  s.take2 = _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1);
  // the colours: bytes 1 and 2 of a cell from bytes 1 and 2 of the pen, byte 0 a zero
  const __m128i cell = _mm_cvtsi32_si128(pen.fg << 8 | pen.bg << 16);
  s.colours0 =
      _mm_shuffle_epi8(cell, _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0));
  s.colours1 =
      _mm_shuffle_epi8(cell, _mm_setr_epi8(1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1));
  s.colours2 =
      _mm_shuffle_epi8(cell, _mm_setr_epi8(2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2));
  return s;
}

// 16 bytes of cells: the characters of t that take places, and the colours between them.
[[gnu::target("ssse3")]] inline __m128i cellBytes(__m128i t, __m128i take, __m128i colours) {
  return _mm_or_si128(_mm_shuffle_epi8(t, take), colours);
}

// Sixteen cells (48 bytes at out) from the sixteen characters at text.
[[gnu::target("ssse3")]] inline void putSixteen(uint8_t* out, const char* text,
                                                const ShuffledPen& s) {
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  auto* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, cellBytes(t, s.take0, s.colours0));
  _mm_storeu_si128(o + 1, cellBytes(t, s.take1, s.colours1));
  _mm_storeu_si128(o + 2, cellBytes(t, s.take2, s.colours2));
}

// Eight cells (24 bytes at out, 16 and then 8) from the eight characters at text.
[[gnu::target("ssse3")]] inline void putEight(uint8_t* out, const char* text,
                                              const ShuffledPen& s) {
  const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
  auto* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, cellBytes(t, s.take0, s.colours0));
  _mm_storel_epi64(o + 1, cellBytes(t, s.take1, s.colours1));
}

// The n cells (8 or more) from out on with byte shuffles (SSSE3), sixteen at a time; the last
// ones are set as the sixteen (for fewer than sixteen, the eight) that end the text, which
// overlap cells already set with the same bytes.
[[gnu::target("ssse3")]] void putShuffled(uint8_t* out, const char* text, size_t n, Cell pen) {
  const ShuffledPen s = shuffledPen(pen);
  if (n < 16) {
    putEight(out, text, s);
    putEight(out + 3 * (n - 8), text + n - 8, s);
    return;
  }
  size_t i = 0;
  for (; i + 16 <= n; i += 16) putSixteen(out + 3 * i, text + i, s);
  if (i < n) putSixteen(out + 3 * (n - 16), text + n - 16, s);
}

const bool kHasShuffles = cpuHasSsse3();
#endif

// putCells without byte shuffles: eight at a time, the last eight of a text of eight or more
// over some already set, a shorter text cell by cell. Kept out of putCells, so that the colour
// words it needs are worked out only when it runs.
[[gnu::noinline]] void putCellsPlain(uint8_t* out, const char* text, size_t n, Cell pen) {
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 8) {
      const CellWords colours = cellWords(Cell{0, pen.fg, pen.bg});
      i = putEightsPlain(out, text, n, colours);
      if (i < n) {  // the eight that end the text, which overlap cells just set
        putEightsPlain(out + 3 * (n - 8), text + n - 8, 8, colours);
        i = n;
      }
      out += 3 * i;
    }
  }
  for (; i < n; ++i, out += 3) {
    out[0] = static_cast<uint8_t>(text[i]);
    out[1] = pen.fg;
    out[2] = pen.bg;
  }
}

// Writes the n characters (at most a row) at text into the cells from cells on, in the
// colours of pen: sixteen or eight at a time, the last ones as the sixteen or eight that end the
// text (set twice where they overlap), and a text shorter than eight cell by cell.
void putCells(Cell* cells, const char* text, size_t n, Cell pen) {
  static_assert(sizeof(Cell) == 3);
  uint8_t* out = &cells->ch;
#if defined(__x86_64__) && defined(__GNUC__)
  if (n >= 8 && kHasShuffles) {
    putShuffled(out, text, n, pen);
    return;
  }
#endif
  putCellsPlain(out, text, n, pen);
}

}  // namespace

void Console::putText(std::string_view bytes) {
  // Row by row: the characters that fit on the cursor's row are written in one go, in the pen.
  const Cell pen{' ', static_cast<uint8_t>(screen_.fg), static_cast<uint8_t>(screen_.bg & 7)};
  const char* text = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    if (screen_.col > kCols) newLine();  // the wrap left pending at the end of a row
    const size_t n = std::min(static_cast<size_t>(kCols - screen_.col + 1), left);
    putCells(&screen_.at(screen_.row, screen_.col), text, n, pen);
    changedRows_ |= rowBit(screen_.row);
    screen_.col += static_cast<int>(n);
    text += n;
    left -= n;
  }
}

// ---------------------------------------------------------------------------------------------
// Console: keyboard
// ---------------------------------------------------------------------------------------------

std::string Console::pollBackend() {
  std::string key = backend_->pollKey();
  if (key == "\x03") throw ProgramEnd{130};
  return key;
}

std::string Console::waitKey() {
  for (;;) {
    std::string key = waitKeyFor(-1);
    if (!key.empty()) return key;
  }
}

std::string Console::waitKeyFor(int ms) {
  printer_->flush();  // what was printed reaches the printer before the program waits
  flush();
  std::string key = backend_->waitKey(ms);
  if (key == "\x03") throw ProgramEnd{130};
  return key;
}

// Takes back the last echoed character of an input line: the cursor goes back where it stood
// before the character was echoed (past the end of a full row, if that is where it was), and
// the character's cell is blanked unless it has scrolled off the screen.
void Console::eraseEcho(const EchoPlace& place) {
  const int row = place.row - static_cast<int>(scrolls_ - place.scrolls);
  if (row < 1) return;
  screen_.row = row;
  screen_.col = place.col;
  const int r = place.col > kCols ? row + 1 : row;
  const int c = place.col > kCols ? 1 : place.col;
  if (r <= kRows) {
    screen_.at(r, c).ch = ' ';
    changedRows_ |= rowBit(r);
  }
}

std::string Console::input(std::string_view prompt, bool questionMark, bool stayOnLine) {
  printer_->flush();  // what was printed reaches the printer before the program waits
  putText(prompt);
  if (questionMark) putText("? ");
  std::string typed;
  std::vector<EchoPlace>& places = echoPlaces_;  // where each typed character was echoed from
  places.clear();
  screen_.cursorVisible = true;
  for (;;) {
    std::string key = waitKey();
    if (key.size() != 1) continue;  // extended keys edit nothing
    auto c = static_cast<unsigned char>(key[0]);
    if (c == ascii::kEnter) break;
    if (c == ascii::kBackspace) {
      if (!typed.empty()) {
        typed.pop_back();
        eraseEcho(places.back());
        places.pop_back();
      }
    } else if (c == ascii::kEsc) {
      for (; !typed.empty(); typed.pop_back(), places.pop_back()) eraseEcho(places.back());
    } else if (c >= 32 && typed.size() < 255) {
      typed.push_back(static_cast<char>(c));
      places.push_back({screen_.row, screen_.col, scrolls_});
      putChar(c);
    }
  }
  screen_.cursorVisible = false;
  if (!stayOnLine) newLine();
  return stringAnswer(typed);
}

// ---------------------------------------------------------------------------------------------
// Console: clock, random numbers, ticks
// ---------------------------------------------------------------------------------------------

std::chrono::system_clock::time_point Console::now() const {
  return options_.frozenClock ? *options_.frozenClock : std::chrono::system_clock::now();
}

std::string Console::timeString() {
  const std::time_t t = std::chrono::system_clock::to_time_t(now());
  if (t == timeShownFor_ && !timeShown_.empty()) return timeShown_;  // the same second
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  timeShownFor_ = t;
  timeShown_ = buf;
  return timeShown_;
}

std::string Console::dateString() {
  std::time_t t = std::chrono::system_clock::to_time_t(now());
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  return buf;
}

void Console::randomize(long seed) {
  // splitmix64 of the seed, so near seeds give unrelated sequences
  uint64_t z = static_cast<uint64_t>(seed) + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  randomState_ = (z ^ (z >> 31)) | 1;
}

float Console::rnd() {
  // xorshift64*, the top 24 bits as a fraction: exact in float, never 1
  randomState_ ^= randomState_ >> 12;
  randomState_ ^= randomState_ << 25;
  randomState_ ^= randomState_ >> 27;
  uint64_t r = randomState_ * 0x2545F4914F6CDD1DULL;
  return static_cast<float>(r >> 40) / 16777216.0f;
}

void Console::delayTicks(long ticks) {
  flush();
  if (ticks <= 0 || options_.tickMs <= 0) return;
  long total = ticks * options_.tickMs;
  while (total > 0) {
    int step = static_cast<int>(std::min<long>(total, 100));
    backend_->sleepMs(step);
    total -= step;
  }
}

void Console::tick() {
  delayTicks(1);
}

// ---------------------------------------------------------------------------------------------
// Console: files
// ---------------------------------------------------------------------------------------------

void Console::open(int n, std::string_view name, FileMode mode, int recordLength) {
  files_->open(n, name, mode, recordLength);
}
bool Console::eof(int n) {
  return files_->eof(n);
}
std::string Console::readItem(int n) {
  return files_->readItem(n);
}
void Console::readItem(int n, std::string& item) {
  files_->readItem(n, item);
}
std::string Console::readLine(int n) {
  return files_->readLine(n);
}
void Console::readLine(int n, std::string& line) {
  files_->readLine(n, line);
}
void Console::close(int n) {
  files_->close(n);
}
void Console::closeAll() {
  files_->closeAll();
}
void Console::closePrinter() {
  printer_->close();
}
void Console::flushPrinter() {
  printer_->flush();
}
void Console::abandonAll() {
  files_->abandonAll();
  printer_->abandon();
}
bool Console::isPrinterFile(std::string_view dosName) const {
  const std::string file = printer_->hostFile();
  return !file.empty() && sameHostFile(file, options_.names.hostPath(dosName));
}
void Console::setDeviceWidth(std::string_view device, int width) {
  files_->setDeviceWidth(device, width);
}
bool Console::sameFile(std::string_view a, std::string_view b) const {
  return options_.names.sameFile(a, b);
}

// ---------------------------------------------------------------------------------------------
// Console: display
// ---------------------------------------------------------------------------------------------

namespace {

// Milliseconds of the coarse monotonic clock (a few milliseconds of resolution, read at a
// fraction of the cost of the fine one): enough to time frames of 20 ms.
long frameClockMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

void Console::flush() {
  // Nothing changed since the backend was last given the screen: nothing to show.
  if (changedSincePresent()) {
    backend_->presentRows(screen_, presentedValid_ ? changedRows_ : kAllRows);
    presented_ = {screen_.row, screen_.col,    screen_.fg,
                  screen_.bg,  screen_.border, screen_.cursorVisible};
    presentedValid_ = true;
    changedRows_ = 0;
  }
  lastFlushMs_ = frameClockMs();
  clockAtEveryPoll();
}

void Console::clockAtEveryPoll() {
  lastReadMs_ = lastFlushMs_;
  pollStride_ = 1;
  pollsToClock_ = 0;
}

void Console::flushIfDue() {
  // Polls that find the coarse clock where the last reading left it (it moves on every few
  // milliseconds) wait for twice as many polls before the next reading, up to 64; a reading
  // that finds it moved on goes back to every poll. A frame is late by a few milliseconds at
  // most, and a run that polls in a tight loop reads the clock a few times a millisecond
  // instead of at every poll.
  const long now = frameClockMs();
  pollStride_ = now == lastReadMs_ ? std::min(pollStride_ * 2, kMostPollsPerReading) : 1;
  lastReadMs_ = now;
  pollsToClock_ = pollStride_;
  if (now - lastFlushMs_ < kFrameMs) return;
  flush();
  backend_->sendNow();
}

// ---------------------------------------------------------------------------------------------
// The end of a program
// ---------------------------------------------------------------------------------------------

// Shows a failure's message on a line of its own, the rest of that row blanked so that no
// older text runs on after it.
static void showFailure(Console& con, const std::string& message) {
  if (con.screen().col != 1) con.newLine();
  con.putText(message);
  const int col = con.screen().col;
  if (col <= kCols) {
    const int row = con.screen().row;
    con.putText(std::string(kCols - col + 1, ' '));
    con.locate(row, col);
  }
  con.newLine();
}

int runProgram(Console& con, const std::function<void(Console&)>& body) {
  int status = 0;
  try {
    body(con);
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const Failure& failure) {
    showFailure(con, failure.what());
    con.setEndFailure(failure);
    status = 1;
  } catch (const std::bad_alloc&) {
    showFailure(con, "Out of memory");
    con.setEndFailure(Failure("Out of memory"));
    status = 1;
  }
  if (status == 0) {
    try {
      con.closeAll();
      con.closePrinter();
    } catch (const Failure& failure) {
      showFailure(con, failure.what());
      con.setEndFailure(failure);
      status = 1;
    }
  }
  if (status != 0) con.abandonAll();  // a break or a failure keeps the old report
  con.flush();
  return status;
}

}  // namespace console
