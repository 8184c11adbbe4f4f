// The terminal backend: raw mode, keys, window size and the end of a run on the terminal. What
// is drawn comes from the renderer (render.h); what a signal must undo is kept by signals.h.
//
// No alternate screen: what the program showed stays in the window when it ends.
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
#include <deque>
#include <string>

#include "console/charset.h"
#include "console/failure.h"
#include "console/keys.h"
#include "console/render.h"
#include "console/signals.h"
#include "console/terminal_backend.h"
#include "console/terminfo.h"
#include "host/io.h"

namespace console {

namespace {

constexpr long kPollGapMs = 1;       // a key poll asks the terminal at most this often
constexpr size_t kSendAt = 1 << 16;  // frames gathered past this many bytes are written

// Milliseconds of a steady clock.
long nowMs() {
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

using host::writeAll;

// The colour mode: NO_COLOR (unless the program ignores it), then COLORTERM truecolor or
// 24bit, else the colour count terminfo gives (16 or more, 8, none).
ColourMode colourModeOf(const ProgramInfo& info, const TermInfo& term) {
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor && *noColor && !info.ignoreNoColor) return ColourMode::Mono;
  const char* colorTerm = std::getenv("COLORTERM");
  const std::string ct = colorTerm ? colorTerm : "";
  if (ct == "truecolor" || ct == "24bit") return ColourMode::TrueColour;
  if (!term.known || term.colours >= 16) return ColourMode::Ansi16;
  if (term.colours >= 8) return ColourMode::Ansi8;
  return ColourMode::Mono;
}

// The lone-Esc timeout from ESCDELAY (milliseconds), as curses reads it; the default else.
long escDelayMs() {
  const char* v = std::getenv("ESCDELAY");
  if (v == nullptr || *v == '\0') return KeyDecoder::kEscTimeoutMs;
  char* end = nullptr;
  const long ms = std::strtol(v, &end, 10);
  return end && *end == '\0' && ms >= 0 && ms <= 10000 ? ms : KeyDecoder::kEscTimeoutMs;
}

// ---------------------------------------------------------------------------------------------
// The backend
// ---------------------------------------------------------------------------------------------

}  // namespace

int screenDescriptor() {
  if (isatty(STDOUT_FILENO)) return STDOUT_FILENO;
  if (!isatty(STDIN_FILENO)) return -1;
  // a terminal opened for reading and writing (as shells give it) is written through a copy of
  // its descriptor; one opened for reading only is opened again by its name
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) return fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  const char* name = ttyname(STDIN_FILENO);
  return name != nullptr ? ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
}

TerminalBackend::TerminalBackend(const ProgramInfo& info, const TermInfo& term,
                                 TerminalCharset charset, int screenFd)
    : mode_(colourModeOf(info, term)),
      charset_(std::move(charset)),
      glyphs_(charset_.utf8 ? nullptr : &charset_.glyphs),
      inTty_(isatty(STDIN_FILENO)),
      screenFd_(screenFd),
      drawn_(screenFd >= 0 && isatty(screenFd)),
      plainAtEnd_(!isatty(STDOUT_FILENO)) {
  setRestoreFd(drawn_ ? screenFd_ : STDOUT_FILENO);
  decoder_.setEscTimeout(escDelayMs());
  if (!charset_.utf8) decoder_.setByteMap(&charset_.typed);
  if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  if (inTty_ && tcgetattr(STDIN_FILENO, &saved_) == 0) {
    setSignalTerminal(STDIN_FILENO, saved_);
  } else {
    inTty_ = false;
  }
  readWindowSize();
  prepareRestoreBytes();
  setRestorePending(true);
  installSignalHandlers(wakePipe_[1]);
  if (inTty_) enterRawMode();
}

TerminalBackend::~TerminalBackend() {
  restore(false);
  if (screenFd_ > STDERR_FILENO) ::close(screenFd_);
}

// Raw mode: no echo, no line editing, no signals from keys (Ctrl+C and Ctrl+Z arrive as
// bytes), no output processing, 8-bit characters.
void TerminalBackend::enterRawMode() {
  termios raw = saved_;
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
  const int fd = drawn_ ? screenFd_ : STDIN_FILENO;
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    winRows_ = ws.ws_row;
    winCols_ = ws.ws_col;
  } else {
    winRows_ = kRows;
    winCols_ = kCols;
  }
}

// Prepares what a signal handler writes: attributes reset, auto-wrap on, cursor shown and,
// once a screen was drawn, on the line below it.
void TerminalBackend::prepareRestoreBytes() {
  setRestoreBytes(drawn_ ? restoreBytes(haveLast_) : "");
}

// Attributes reset, auto-wrap on, cursor shown and, with below, the cursor on the line below
// the screen.
std::string TerminalBackend::restoreBytes(bool below) const {
  std::string s(kSgrReset);
  s += kWrapOn;
  s += kCursorShow;
  if (below) s += moveTo(std::min(winRows_, target().top() + kRows), 1) + "\r\n";
  return s;
}

// ---------------------------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------------------------

void TerminalBackend::present(const Screen& screen) {
  presentRows(screen, kAllRows);
}

// Takes the screen into last_ (only the rows in changed can differ from it) and brings the
// window up to date: the cells of those rows that changed, or everything after a resize or a
// continue.
void TerminalBackend::presentRows(const Screen& screen, RowSet changed) {
  if (!haveLast_) changed = kAllRows;
  if (takeWakeUpFlag()) serviceWakeups(false);  // a resize while the program was busy
  const bool diff = drawn_ && shownValid_ && haveLast_;
  // the rows to take: those that differ from what the window shows, when it shows last_
  if (diff) changed = appendUpdate(out_, screen, &last_, target(), changed);
  for (int r = 1; r <= kRows; ++r) {
    if (changed & rowBit(r))
      std::memcpy(last_.rowCells(r), screen.rowCells(r), kCols * sizeof(Cell));
  }
  last_.row = screen.row;
  last_.col = screen.col;
  last_.fg = screen.fg;
  last_.bg = screen.bg;
  last_.border = screen.border;
  last_.cursorVisible = screen.cursorVisible;
  haveLast_ = true;
  if (drawn_ && !diff) render();
  if (out_.size() >= kSendAt) send();
}

// Draws last_ whole, after a resize or a continue (or the first time); a window too small
// shows the notice instead.
void TerminalBackend::render() {
  const RenderTarget t = target();
  if (!t.fits()) {
    if (!noticeShown_) out_ += renderTooSmall(t);
    noticeShown_ = true;
    shownValid_ = false;
    return;
  }
  noticeShown_ = false;
  appendUpdate(out_, last_, nullptr, t, kAllRows);
  prepareRestoreBytes();
  shownValid_ = true;
}

// Writes the frames gathered so far.
void TerminalBackend::send() {
  if (out_.empty()) return;
  writeAll(screenFd_, out_);
  out_.clear();
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

// Waits up to timeoutMs for fd to be ready for events, for keys (read into the queue) and for
// wake-ups (handled). True when fd became ready.
bool TerminalBackend::waitFor(int fd, short events, int timeoutMs) {
  if (timeoutMs != 0) send();  // about to wait: what was drawn goes out first
  const bool keys = !inputEnded_ && fd != STDIN_FILENO && inTty_;
  pollfd fds[3] = {{wakePipe_[0], POLLIN, 0}, {fd, events, 0}, {STDIN_FILENO, POLLIN, 0}};
  const nfds_t n = keys ? 3 : (fd >= 0 ? 2 : 1);
  if (poll(fds, n, timeoutMs) <= 0) return false;
  if (fds[0].revents) serviceWakeups(true);
  if (keys && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) takeInput();
  return fd >= 0 && (fds[1].revents & (events | POLLHUP | POLLERR));
}

// Waits up to timeoutMs for input or a wake-up, then reads what stdin has.
void TerminalBackend::readInput(int timeoutMs) {
  if (inputEnded_) {
    waitFor(-1, 0, timeoutMs);
    return;
  }
  if (waitFor(STDIN_FILENO, POLLIN, timeoutMs)) takeInput();
}

// Reads what stdin has into the decoder and the keys into the queue. Ctrl+C ends the program
// at once, wherever it is in the queue.
void TerminalBackend::takeInput() {
  char buf[4096];
  const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
  if (got > 0) {
    decoder_.feed(std::string_view(buf, static_cast<size_t>(got)), nowMs());
    if (rawSeen_) rawSeen_->append(buf, static_cast<size_t>(got));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    inputEnded_ = true;
    decoder_.finish();
  }
  while (decoder_.hasKey()) {
    std::string key = decoder_.take();
    if (key == "\x03" && rawSeen_ == nullptr) throw ProgramEnd{130};
    keys_.push_back(std::move(key));
  }
}

// Reads the self-pipe: after a continue, raw mode again; after a resize or continue, the new
// size and, with redraw, a full redraw written at once (else the next frame is drawn whole).
void TerminalBackend::serviceWakeups(bool redraw) {
  takeWakeUpFlag();
  if (wakePipe_[0] < 0) return;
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
  if (redraw && haveLast_ && drawn_) {
    render();
    send();
  }
}

// The next decoded key for the program; Ctrl+Z suspends the program and is never returned.
std::string TerminalBackend::nextKey() {
  if (decoder_.settling()) decoder_.expire(nowMs());  // the clock read only when it can matter
  while (decoder_.hasKey()) keys_.push_back(decoder_.take());
  while (!keys_.empty()) {
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    if (key != "\x1a") return key;
    if (inTty_) suspend();
  }
  return "";
}

// Ctrl+Z: stops the program as the shell's job control expects; on continuing, raw mode and a
// full redraw.
void TerminalBackend::suspend() {
  send();
  raise(SIGTSTP);
  serviceWakeups(true);
}

// A poll: from a terminal, what it has typed (asked at most once a millisecond, so that a long
// phase polling once per unit of work costs no system call per poll); from a pipe nothing,
// since piped bytes are answers for the waits.
std::string TerminalBackend::pollKey() {
  if (!inTty_) return "";
  const long now = nowMs();
  if (keys_.empty() && !decoder_.holding() && now - lastAsked_ < kPollGapMs) return "";
  lastAsked_ = now;
  readInput(0);
  return nextKey();
}

std::string TerminalBackend::waitKey(int timeoutMs) {
  constexpr long kLongestPollMs = 1000;
  const long deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
  for (bool first = true;; first = false) {
    std::string key = nextKey();
    if (!key.empty()) return key;
    if (inputEnded_) throw Failure("Input past end", "no more keys on standard input");
    if (!out_.empty()) {
      // a key already waiting is taken without writing the frame drawn for it
      readInput(0);
      if (!keys_.empty() || decoder_.hasKey() || inputEnded_) continue;
    }
    long wait = kLongestPollMs;
    if (deadline >= 0) {
      const long remaining = deadline - nowMs();
      if (remaining <= 0 && !first) {
        send();  // the time ran out before a wait: what was drawn goes out all the same
        return "";
      }
      wait = std::clamp(remaining, 0L, wait);
    }
    if (decoder_.holding()) wait = std::min(wait, decoder_.msUntilExpiry(nowMs()));
    readInput(static_cast<int>(wait));
  }
}

// Sleeps ms, waking for keys (Ctrl+C ends the run at once) and for wake-ups.
void TerminalBackend::sleepMs(int ms) {
  const long deadline = nowMs() + std::max(ms, 0);
  for (long left = ms; left > 0; left = deadline - nowMs()) {
    if (inTty_) {
      readInput(static_cast<int>(left));
    } else {
      waitFor(-1, 0, static_cast<int>(left));
    }
  }
}

bool TerminalBackend::waitWritable(int fd, int timeoutMs) {
  return waitFor(fd, POLLOUT, timeoutMs);
}

// ---------------------------------------------------------------------------------------------
// Restore
// ---------------------------------------------------------------------------------------------

// Puts the terminal back: cooked mode and the signal dispositions first, then the screen: it
// stays, the cursor below it; with keepColours the window is cleared in the colours in force,
// which stay set. A window too small to show the screen gets the last screen as plain text.
// When stdout is not a terminal the last screen is written to it as plain text (the terminal
// the screen was drawn on, if any, only gets its restore). Idempotent.
void TerminalBackend::restore(bool keepColours) {
  if (restored_) return;
  restored_ = true;
  setRestorePending(false);
  if (inTty_) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
  uninstallSignalHandlers();
  std::string out;
  if (drawn_) {
    if (keepColours && haveLast_) {
      out = cellSgr(mode_, last_.fg, last_.bg & 7);
      out += std::string(kClearAll) + std::string(kCursorHome);
      out += kWrapOn;
      out += kCursorShow;
    } else {
      out = restoreBytes(haveLast_ && target().fits());
      if (haveLast_ && !target().fits()) out += std::string(kClearAll) + std::string(kCursorHome);
    }
  }
  std::string plain;
  if (haveLast_ && (plainAtEnd_ || !target().fits()) && !keepColours) {
    plain = plainScreen(last_, target());
  }
  if (plainAtEnd_) {
    // the screen was drawn on the terminal of stdin, or nowhere: the text goes to stdout
    if (drawn_) {
      out_ += out;
      send();
    }
    writeAll(STDOUT_FILENO, plain);
  } else if (screenFd_ == STDOUT_FILENO) {
    out_ += out;
    out_ += plain;
    send();
  } else {
    send();
    writeAll(STDOUT_FILENO, out + plain);
  }
  for (int& fd : wakePipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

bool TerminalBackend::readForDump(std::string& bytes, std::vector<std::string>& keys) {
  if (inputEnded_) return false;
  rawSeen_ = &bytes;
  const long wait = decoder_.holding() ? decoder_.msUntilExpiry(nowMs()) : 1000;
  readInput(static_cast<int>(wait));
  decoder_.expire(nowMs());
  rawSeen_ = nullptr;
  while (decoder_.hasKey()) keys_.push_back(decoder_.take());
  for (; !keys_.empty(); keys_.pop_front()) keys.push_back(std::move(keys_.front()));
  return true;
}

}  // namespace console
