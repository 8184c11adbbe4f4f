// The terminal backend: raw mode, the renderer, key input, signals and window size; and
// terminalMain, the entry point of every full-screen program.
//
// Escape sequences sent to the terminal (ESC = byte 27), all of them:
//   ESC [ 0 m                     reset the character attributes (SGR)
//   ESC [ 0 ; ... m               one cell colour: 38;2;r;g;b and 48;2;r;g;b (24-bit), or
//                                 30-37 / 90-97 foreground and 40-47 / 100-107 background
//                                 (16 colours); 1 bold, 5 blink, 7 reverse video
//   ESC [ row ; col H             move the cursor (1-based)
//   ESC [ 2 J                     clear the whole window
//   ESC [ H                       cursor to the top left
//   ESC [ ? 7 l / ESC [ ? 7 h     auto-wrap off / on (writing the last column never scrolls)
//   ESC [ ? 25 l / ESC [ ? 25 h   hide / show the cursor
// No alternate screen: what the program showed stays in the window when it ends.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/keys.h"

namespace dos {

namespace {

constexpr std::string_view kSgrReset = "\x1b[0m";
constexpr std::string_view kClearAll = "\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";
constexpr std::string_view kWrapOff = "\x1b[?7l";
constexpr std::string_view kWrapOn = "\x1b[?7h";
constexpr std::string_view kCursorHide = "\x1b[?25l";
constexpr std::string_view kCursorShow = "\x1b[?25h";

// ESC [ row ; col H
std::string moveTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------

// The CGA palette, 0xRRGGBB by colour number.
constexpr uint32_t kCgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The ANSI colour index of CGA colours 0-7 (CGA counts blue first, ANSI red first).
constexpr int kAnsiOfCga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How colours reach the terminal.
enum class ColourMode { TrueColour, Ansi16, Mono };

// The colour mode from the environment: NO_COLOR (unless the program ignores it), then
// COLORTERM truecolor or 24bit, else the 16 ANSI colours.
ColourMode colourModeFromEnvironment(const ProgramInfo& info) {
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor && *noColor && !info.ignoreNoColor) return ColourMode::Mono;
  const char* colorTerm = std::getenv("COLORTERM");
  std::string ct = colorTerm ? colorTerm : "";
  if (ct == "truecolor" || ct == "24bit") return ColourMode::TrueColour;
  return ColourMode::Ansi16;
}

// ";38;2;r;g;b" (base 38) or ";48;2;r;g;b" (base 48) for CGA colour c.
std::string rgbParam(int base, int c) {
  uint32_t rgb = kCgaRgb[c & 15];
  return ";" + std::to_string(base) + ";2;" + std::to_string(rgb >> 16) + ";" +
         std::to_string((rgb >> 8) & 255) + ";" + std::to_string(rgb & 255);
}

// The background parameter of colour c (0-15) in the 16-colour forms.
std::string ansiBackground(int c) {
  c &= 15;
  return ";" + std::to_string(c < 8 ? 40 + kAnsiOfCga[c] : 100 + kAnsiOfCga[c - 8]);
}

// Backgrounds shown as reverse video without colours: cyan, brown and white, the light ones.
bool isLightBackground(int bg) {
  return bg == 3 || bg == 6 || bg == 7;
}

// The SGR sequence of a cell with foreground fg (0-31, 16 = blink) and background bg (0-7).
std::string cellSgr(ColourMode mode, int fg, int bg) {
  std::string s = "\x1b[0";
  int f = fg & 15;
  bool blink = fg & 16;
  switch (mode) {
    case ColourMode::TrueColour:
      s += rgbParam(38, f) + rgbParam(48, bg);
      break;
    case ColourMode::Ansi16:
      s += ";" + std::to_string(f < 8 ? 30 + kAnsiOfCga[f] : 90 + kAnsiOfCga[f - 8]);
      s += ansiBackground(bg);
      break;
    case ColourMode::Mono:
      if (f >= 8) s += ";1";
      if (isLightBackground(bg & 7)) s += ";7";
      break;
  }
  if (blink) s += ";5";
  return s + "m";
}

// The SGR sequence of the border colour (0-15) around the screen; plain without colours.
std::string borderSgr(ColourMode mode, int border) {
  switch (mode) {
    case ColourMode::TrueColour:
      return "\x1b[0" + rgbParam(48, border) + "m";
    case ColourMode::Ansi16:
      return "\x1b[0" + ansiBackground(border) + "m";
    case ColourMode::Mono:
      break;
  }
  return std::string(kSgrReset);
}

// ---------------------------------------------------------------------------------------------
// What a signal handler needs (async-signal-safe: plain data, write() and tcsetattr() only)
// ---------------------------------------------------------------------------------------------

constexpr size_t kRestoreMax = 192;

// The terminal state a signal handler restores. The restore bytes are double-buffered so a
// handler never sees a half-written copy.
struct RestoreState {
  volatile sig_atomic_t pending = 0;  // the terminal still needs restoring
  int ttyFd = -1;                     // fd whose termios were saved; -1 when not a tty
  termios saved{};                    // the termios found at start (cooked mode)
  char bytes[2][kRestoreMax]{};       // the bytes that put the display back
  volatile sig_atomic_t length[2]{};  // their lengths
  volatile sig_atomic_t which = 0;    // the buffer in use
  int wakeFd = -1;                    // write end of the self-pipe
};
RestoreState gRestore;

// Writes all of data to fd, retrying after interruptions (async-signal-safe).
void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// The restore routine of the signal handlers: the prepared bytes, then the saved termios.
void restoreFromSignal() {
  if (!gRestore.pending) return;
  int w = gRestore.which;
  writeAll(STDOUT_FILENO, gRestore.bytes[w], static_cast<size_t>(gRestore.length[w]));
  if (gRestore.ttyFd >= 0) tcsetattr(gRestore.ttyFd, TCSANOW, &gRestore.saved);
}

// Wakes the main loop through the self-pipe with a one-byte reason.
void wake(char reason) {
  if (gRestore.wakeFd >= 0) {
    int saved = errno;
    ssize_t n = ::write(gRestore.wakeFd, &reason, 1);
    (void)n;
    errno = saved;
  }
}

// SIGTERM, SIGHUP, SIGINT, SIGQUIT and the crash signals: restore, then die of the signal with
// its default action (the handler was installed with SA_RESETHAND).
void onFatalSignal(int sig) {
  restoreFromSignal();
  gRestore.pending = 0;
  raise(sig);
}

void installStopHandler();

// SIGTSTP: the terminal back to cooked mode, stop; on continuing, wake the main loop, which
// enters raw mode again and redraws.
void onStop(int) {
  int savedErrno = errno;
  restoreFromSignal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  installStopHandler();
  wake('c');
  errno = savedErrno;
}

void onContinue(int) {
  wake('c');
}
void onResize(int) {
  wake('w');
}

void installHandler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void installStopHandler() {
  installHandler(SIGTSTP, onStop, SA_RESTART);
}

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL, SIGABRT};

// Installs every handler of the backend.
void installSignalHandlers() {
  for (int sig : kFatalSignals) installHandler(sig, onFatalSignal, SA_RESETHAND);
  installStopHandler();
  installHandler(SIGCONT, onContinue, SA_RESTART);
  installHandler(SIGWINCH, onResize, SA_RESTART);
}

// Puts the default actions back once the terminal is restored.
void removeSignalHandlers() {
  for (int sig : kFatalSignals) signal(sig, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
}

// The atexit hook: a program that leaves by exit() still gets its terminal back.
void restoreAtExit() {
  restoreFromSignal();
  gRestore.pending = 0;
}

// Milliseconds of a steady clock.
long nowMs() {
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---------------------------------------------------------------------------------------------
// The backend
// ---------------------------------------------------------------------------------------------

// The backend on stdin and stdout. When stdin is a terminal it runs in raw mode; when stdout
// is a terminal the screen is drawn on it by diff. When stdout is not a terminal nothing is
// drawn while the program runs and the last screen is written as plain text at its end.
class TerminalBackend : public Backend {
 public:
  explicit TerminalBackend(const ProgramInfo& info);
  ~TerminalBackend() override { restore(false); }

  void present(const Screen& screen) override;
  std::string pollKey() override;
  std::string waitKey(int timeoutMs) override;
  void sleepMs(int ms) override;
  void restore(bool keepColours) override;

  // The key-code dump: bytes in hex and the keys decoded, until q is pressed twice.
  int runKeyDump();

 private:
  void enterRawMode();
  void readWindowSize();
  bool fits() const { return winRows_ >= kRows && winCols_ >= kCols; }
  int top() const { return fits() ? (winRows_ - kRows) / 2 : 0; }
  int left() const { return fits() ? (winCols_ - kCols) / 2 : 0; }
  void render();
  void renderNotice();
  std::string surround(int border) const;
  std::string changedCells();
  std::string cursorPart() const;
  void prepareRestoreBytes();
  void readInput(int timeoutMs);
  void serviceWakeups();
  std::string nextKey();
  void suspend();
  void writeOut(const std::string& s) const { writeAll(STDOUT_FILENO, s.data(), s.size()); }
  void writePlainScreen() const;

  ColourMode mode_;                 // how colours are sent
  bool inTty_;                      // stdin is a terminal (raw mode, Ctrl+Z suspends)
  bool outTty_;                     // stdout is a terminal (the screen is drawn)
  int wakePipe_[2] = {-1, -1};      // self-pipe of the signal handlers
  KeyDecoder decoder_;              // bytes to keys
  bool inputEnded_ = false;         // stdin reached its end
  std::string* rawSeen_ = nullptr;  // when set, every byte read is copied here (key dump)
  int winRows_ = kRows;             // window size
  int winCols_ = kCols;
  Screen last_;               // the screen the program last presented
  bool haveLast_ = false;     // present() was called
  Screen shown_;              // what the window shows now
  bool shownValid_ = false;   // false: the next render redraws everything
  bool noticeShown_ = false;  // the "window too small" notice is up
  bool restored_ = false;     // restore() ran
};

TerminalBackend::TerminalBackend(const ProgramInfo& info)
    : mode_(colourModeFromEnvironment(info)),
      inTty_(isatty(STDIN_FILENO)),
      outTty_(isatty(STDOUT_FILENO)) {
  if (pipe(wakePipe_) == 0) {
    for (int fd : wakePipe_) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (int fd : wakePipe_) fcntl(fd, F_SETFD, FD_CLOEXEC);
    gRestore.wakeFd = wakePipe_[1];
  }
  if (inTty_ && tcgetattr(STDIN_FILENO, &gRestore.saved) == 0) {
    gRestore.ttyFd = STDIN_FILENO;
  } else {
    inTty_ = false;
  }
  readWindowSize();
  prepareRestoreBytes();
  gRestore.pending = 1;
  installSignalHandlers();
  static bool atexitDone = false;
  if (!atexitDone) atexitDone = std::atexit(restoreAtExit) == 0;
  if (inTty_) enterRawMode();
}

// Raw mode: no echo, no line editing, no signals from keys (Ctrl+C and Ctrl+Z arrive as
// bytes), no output processing, 8-bit characters.
void TerminalBackend::enterRawMode() {
  termios raw = gRestore.saved;
  raw.c_iflag &= ~(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

// Reads the window size; 25 x 80 when it cannot be told.
void TerminalBackend::readWindowSize() {
  winsize ws{};
  int fd = outTty_ ? STDOUT_FILENO : STDIN_FILENO;
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    winRows_ = ws.ws_row;
    winCols_ = ws.ws_col;
  } else {
    winRows_ = kRows;
    winCols_ = kCols;
  }
}

// Prepares what restoreFromSignal() writes: attributes reset, auto-wrap on, cursor shown and,
// once a screen was drawn, on the line below it.
void TerminalBackend::prepareRestoreBytes() {
  std::string s;
  if (outTty_) {
    s += kSgrReset;
    s += kWrapOn;
    s += kCursorShow;
    if (haveLast_) s += moveTo(std::min(winRows_, top() + kRows), 1) + "\r\n";
  }
  int spare = 1 - gRestore.which;
  size_t n = std::min(s.size(), kRestoreMax);
  std::memcpy(gRestore.bytes[spare], s.data(), n);
  gRestore.length[spare] = static_cast<sig_atomic_t>(n);
  gRestore.which = spare;
}

// ---------------------------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------------------------

void TerminalBackend::present(const Screen& screen) {
  last_ = screen;
  haveLast_ = true;
  serviceWakeups();  // a resize while the program was busy
  if (outTty_) render();
}

// Brings the window up to date with last_: everything after a resize or a continue, else only
// the cells, border and cursor that changed; one write.
void TerminalBackend::render() {
  if (!fits()) return renderNotice();
  noticeShown_ = false;
  bool full = !shownValid_;
  bool borderChanged = full || shown_.border != last_.border;
  bool cursorChanged = full || shown_.cursorVisible != last_.cursorVisible ||
                       shown_.row != last_.row || shown_.col != last_.col;
  std::string cells = changedCells();
  if (!borderChanged && !cursorChanged && cells.empty()) return;
  std::string out(kCursorHide);
  out += kWrapOff;
  if (full) out += std::string(kSgrReset) + std::string(kClearAll);
  if (borderChanged) out += surround(last_.border);
  out += cells;
  out += kWrapOn;
  out += cursorPart();
  writeOut(out);
  if (full) prepareRestoreBytes();
  shown_ = last_;
  shownValid_ = true;
}

// The notice shown while the window is smaller than 80 x 25.
void TerminalBackend::renderNotice() {
  if (noticeShown_) return;
  std::string out(kSgrReset);
  out += kWrapOn;
  out += kClearAll;
  out += kCursorHome;
  out += "Please make the window at least 80 x 25.\r\n";
  out += "It is now " + std::to_string(winCols_) + " x " + std::to_string(winRows_) + ".\r\n";
  writeOut(out);
  noticeShown_ = true;
  shownValid_ = false;
}

// The cells around the 25 x 80 area in the border colour (nothing when the window fits it
// exactly).
std::string TerminalBackend::surround(int border) const {
  if (winRows_ == kRows && winCols_ == kCols) return "";
  std::string out = borderSgr(mode_, border);
  int t = top(), l = left();
  for (int row = 1; row <= winRows_; ++row) {
    bool inside = row > t && row <= t + kRows;
    if (!inside) {
      out += moveTo(row, 1) + std::string(winCols_, ' ');
      continue;
    }
    if (l > 0) out += moveTo(row, 1) + std::string(l, ' ');
    int right = winCols_ - l - kCols;
    if (right > 0) out += moveTo(row, l + kCols + 1) + std::string(right, ' ');
  }
  return out;
}

// The cells of last_ that differ from what the window shows (all of them after a resize),
// with a colour sequence only where the colour changes.
std::string TerminalBackend::changedCells() {
  std::string out;
  int atRow = -1, atCol = -1;  // where the terminal's cursor stands after the last glyph
  int fg = -1, bg = -1;        // the colours last sent
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = last_.at(r, c);
      if (shownValid_ && cell == shown_.at(r, c)) continue;
      if (r != atRow || c != atCol) out += moveTo(top() + r, left() + c);
      if (cell.fg != fg || cell.bg != bg) {
        out += cellSgr(mode_, cell.fg, cell.bg);
        fg = cell.fg;
        bg = cell.bg;
      }
      out += cp437Glyph(cell.ch);
      atRow = r;
      atCol = c + 1;
    }
  }
  return out;
}

// The cursor at the screen's cursor position when it is visible, else hidden.
std::string TerminalBackend::cursorPart() const {
  if (!last_.cursorVisible) return std::string(kCursorHide);
  int row = std::clamp(last_.row, 1, kRows);
  int col = std::clamp(last_.col, 1, kCols);
  return moveTo(top() + row, left() + col) + std::string(kCursorShow);
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

// Waits up to timeoutMs for input or a wake-up, then reads what stdin has and feeds the
// decoder; handles the wake-ups.
void TerminalBackend::readInput(int timeoutMs) {
  pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  nfds_t n = inputEnded_ ? 1 : 2;
  if (poll(fds, n, timeoutMs) <= 0) return;
  if (fds[0].revents) serviceWakeups();
  if (n < 2 || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return;
  char buf[4096];
  ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
  if (got > 0) {
    decoder_.feed(std::string_view(buf, static_cast<size_t>(got)), nowMs());
    if (rawSeen_) rawSeen_->append(buf, static_cast<size_t>(got));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    inputEnded_ = true;
    decoder_.finish();
  }
}

// Reads the self-pipe: after a continue, raw mode again; after a resize or continue, the new
// size and a full redraw.
void TerminalBackend::serviceWakeups() {
  char buf[64];
  bool continued = false, any = false;
  ssize_t n;
  while ((n = ::read(wakePipe_[0], buf, sizeof buf)) > 0) {
    any = true;
    continued = continued || std::memchr(buf, 'c', static_cast<size_t>(n)) != nullptr;
  }
  if (!any || restored_) return;
  if (continued && inTty_) enterRawMode();
  readWindowSize();
  shownValid_ = false;
  noticeShown_ = false;
  prepareRestoreBytes();
  if (haveLast_ && outTty_) render();
}

// The next decoded key for the program; Ctrl+Z suspends the program and is never returned.
std::string TerminalBackend::nextKey() {
  while (decoder_.hasKey()) {
    std::string key = decoder_.take();
    if (key != "\x1a") return key;
    if (inTty_) suspend();
  }
  return "";
}

// Ctrl+Z: stops the program as the shell's job control expects; on continuing, raw mode and a
// full redraw.
void TerminalBackend::suspend() {
  raise(SIGTSTP);
  serviceWakeups();
}

std::string TerminalBackend::pollKey() {
  readInput(0);
  decoder_.expire(nowMs());
  return nextKey();
}

std::string TerminalBackend::waitKey(int timeoutMs) {
  constexpr long kLongestPollMs = 1000;
  long deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
  for (bool first = true;; first = false) {
    decoder_.expire(nowMs());
    std::string key = nextKey();
    if (!key.empty()) return key;
    if (inputEnded_) throw Failure("Input past end");
    long wait = kLongestPollMs;
    if (deadline >= 0) {
      long remaining = deadline - nowMs();
      if (remaining <= 0 && !first) return "";
      wait = std::clamp(remaining, 0L, wait);
    }
    if (decoder_.holding()) wait = std::min(wait, decoder_.msUntilExpiry(nowMs()));
    readInput(static_cast<int>(wait));
  }
}

void TerminalBackend::sleepMs(int ms) {
  long deadline = nowMs() + std::max(ms, 0);
  for (long left = ms; left > 0; left = deadline - nowMs()) {
    pollfd fd{wakePipe_[0], POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) > 0) serviceWakeups();
  }
}

// ---------------------------------------------------------------------------------------------
// Restore
// ---------------------------------------------------------------------------------------------

// Puts the terminal back: the screen stays, the cursor below it, cooked mode; with keepColours
// the window is cleared in the colours in force, which stay set. Idempotent.
void TerminalBackend::restore(bool keepColours) {
  if (restored_) return;
  restored_ = true;
  gRestore.pending = 0;
  removeSignalHandlers();
  if (outTty_) {
    std::string out;
    if (keepColours && haveLast_) {
      out = cellSgr(mode_, last_.fg, last_.bg & 7);
      out += std::string(kClearAll) + std::string(kCursorHome);
      out += kWrapOn;
      out += kCursorShow;
    } else {
      int w = gRestore.which;
      out.assign(gRestore.bytes[w], static_cast<size_t>(gRestore.length[w]));
    }
    writeOut(out);
  } else {
    writePlainScreen();
  }
  if (gRestore.ttyFd >= 0) tcsetattr(gRestore.ttyFd, TCSADRAIN, &gRestore.saved);
  gRestore.wakeFd = -1;
  for (int& fd : wakePipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// When stdout is not a terminal: the last screen as plain text, trailing blanks and trailing
// empty rows left out.
void TerminalBackend::writePlainScreen() const {
  if (!haveLast_) return;
  std::string rows[kRows];
  int lastRow = 0;
  for (int r = 1; r <= kRows; ++r) {
    int end = kCols;
    while (end > 0 &&
           (last_.at(r, end).ch == ' ' || last_.at(r, end).ch == 0 || last_.at(r, end).ch == 255)) {
      --end;
    }
    for (int c = 1; c <= end; ++c) rows[r - 1] += cp437Glyph(last_.at(r, c).ch);
    if (end > 0) lastRow = r;
  }
  std::string out;
  for (int r = 0; r < lastRow; ++r) out += rows[r] + "\n";
  writeOut(out);
}

// ---------------------------------------------------------------------------------------------
// Key-code dump
// ---------------------------------------------------------------------------------------------

// Hex bytes "1b 5b 41".
std::string hexBytes(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x ", b);
    out += buf;
  }
  return out;
}

int TerminalBackend::runKeyDump() {
  std::string seen;
  rawSeen_ = &seen;
  writeOut(
      "Key-code dump: press keys to see the bytes the terminal sends and the keys they\r\n"
      "give. Press q twice to end.\r\n");
  int qs = 0;
  while (!inputEnded_) {
    long wait = decoder_.holding() ? decoder_.msUntilExpiry(nowMs()) : 1000;
    readInput(static_cast<int>(wait));
    decoder_.expire(nowMs());
    if (!seen.empty()) writeOut("bytes: " + hexBytes(seen) + "\r\n");
    seen.clear();
    while (decoder_.hasKey()) {
      std::string key = decoder_.take();
      writeOut("  key: " + keyName(key) + "\r\n");
      qs = key == "q" ? qs + 1 : 0;
      if (qs == 2) return 0;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// terminalMain
// ---------------------------------------------------------------------------------------------

// The usage text of --help.
std::string usage(const ProgramInfo& info) {
  std::string ignored = info.ignoreNoColor ? " (ignored by " + info.name + ")" : "";
  return info.name + " - " + info.summary + "\n" + "Usage: " + info.name +
         " [--help | --version]\n"
         "Runs full screen on the terminal (80 x 25) and asks everything on the screen.\n"
         "\n"
         "Environment:\n"
         "  DOS_LPT1        printer: a file the output is appended to, or |command\n"
         "                  (default LPT1.PRN)\n"
         "  DOS_DRIVE_A..DOS_DRIVE_Z\n"
         "                  folder of a drive letter (default: the current folder)\n"
         "  DOS_TICK_MS     length of one delay tick in milliseconds (default 5)\n"
         "  DOS_CLOCK       frozen clock, YYYY-MM-DD HH:MM:SS\n"
         "  NO_COLOR        set and not empty: no colours, light backgrounds as reverse\n"
         "                  video" +
         ignored +
         "\n"
         "  COLORTERM       truecolor or 24bit: the exact CGA colours; else 16 ANSI colours\n"
         "  DOS_KEYDUMP     1: show the bytes each key sends and the key read (q q ends)\n";
}

// --help, --version or a wrong argument: the answer and the exit status.
int answerArguments(int argc, char** argv, const ProgramInfo& info) {
  std::string arg = argv[1];
  if (argc == 2 && arg == "--help") {
    std::fputs(usage(info).c_str(), stdout);
    return 0;
  }
  if (argc == 2 && arg == "--version") {
    std::printf("%s %s\n", info.name.c_str(), SUITE_VERSION);
    return 0;
  }
  std::fprintf(stderr, "%s: unknown argument '%s'\n%s", info.name.c_str(), arg.c_str(),
               usage(info).c_str());
  return 2;
}

// Runs body on a console on the terminal; the terminal is restored before the status returns.
int runOnTerminal(const ProgramInfo& info, const std::function<void(Console&)>& body) {
  ConsoleOptions options = ConsoleOptions::fromEnvironment();
  auto backend = std::make_unique<TerminalBackend>(info);
  TerminalBackend* terminal = backend.get();
  Console con(std::move(backend), std::move(options));
  int status = runProgram(con, body);
  terminal->restore(con.keepsColours());
  return status;
}

}  // namespace

int terminalMain(int argc, char** argv, const ProgramInfo& info,
                 const std::function<void(Console&)>& body) {
  if (argc > 1) return answerArguments(argc, argv, info);
  try {
    const char* dump = std::getenv("DOS_KEYDUMP");
    if (dump && std::string(dump) == "1") return TerminalBackend(info).runKeyDump();
    return runOnTerminal(info, body);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), e.what());
    return 1;
  }
}

}  // namespace dos
