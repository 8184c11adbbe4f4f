// The printer device: a file appended to or a command's standard input, written in whole
// lines gathered into large writes, without ever blocking the keyboard.
#include "console/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/failure.h"
#include "console/signals.h"
#include "host/io.h"

namespace console {

namespace {

constexpr size_t kSendAt = 1 << 16;      // gathered bytes sent when this many have gathered
constexpr size_t kOutputKept = 1 << 16;  // bytes kept of each output stream of a command
constexpr int kDrainEveryMs = 50;        // a command's output drained this often while waiting

long nowMs() {
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A command's output as a note: trailing line ends cut.
std::string noteText(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// True when a command ended in anything but a plain exit with 0 (or was not reaped).
bool commandFailed(const host::Ending& ending) {
  return !ending.succeeded();
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

int columnAfter(int column, unsigned char c) {
  if (c == '\r') return 1;
  if (c == '\b') return column > 1 ? column - 1 : 1;
  if (c < 32) return column;
  return column + 1;
}

namespace {

// True when one of the n bytes at p is below 32: eight bytes at a time, a word holding such a
// byte when subtracting 32 from each byte borrows from one whose top bit was clear.
bool holdsControl(const char* p, size_t n) {
#if defined(__SSE2__)
  // sixteen at a time: a byte is below 32 when the smaller of it and 31 is itself; the last
  // sixteen bytes are looked at whole, over some already seen
  if (n >= 16) {
    const __m128i limit = _mm_set1_epi8(31);
    auto below32 = [&limit](const char* at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v)) != 0;
    };
    for (size_t i = 0; i + 16 <= n; i += 16) {
      if (below32(p + i)) return true;
    }
    return below32(p + n - 16);
  }
#endif
  constexpr uint64_t kOnes = ~uint64_t{0} / 255;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    if (((w - kOnes * 32) & ~w & kOnes * 128) != 0) return true;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) < 32) return true;
  }
  return false;
}

}  // namespace

int columnAfterText(int column, std::string_view text) {
  if (!holdsControl(text.data(), text.size())) return column + static_cast<int>(text.size());
  for (const char c : text) column = columnAfter(column, static_cast<unsigned char>(c));
  return column;
}

std::string wrapToWidth(std::string_view text, int& column, int width) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (width > 0 && c >= 32 && column > width) {
      out += "\r\n";
      column = 1;
    }
    out += static_cast<char>(c);
    column = columnAfter(column, c);
  }
  return out;
}

Printer::Printer(std::string target, std::string* capture, Hooks hooks, int timeoutMs)
    : target_(std::move(target)),
      capture_(capture),
      hooks_(std::move(hooks)),
      timeoutMs_(timeoutMs) {}

Printer::~Printer() {
  abandon();
}

void Printer::write(std::string_view bytes) {
  if (width_ == 0 && !holdsControl(bytes.data(), bytes.size())) {
    // the usual text: no form feed, nothing that moves the column but by one a byte
    column_ += static_cast<int>(bytes.size());
    queue(bytes);
    return;
  }
  if (bytes.find('\f') != std::string_view::npos) pageEnd_ = true;
  if (width_ > 0) {
    queue(wrapToWidth(bytes, column_, width_));
    return;
  }
  column_ = columnAfterText(column_, bytes);
  queue(bytes);
}

void Printer::lineEnd() {
  queue("\r\n");
  column_ = 1;
  // A page is complete: a command or a device takes it now; a plain file gathers its pages
  // until much has gathered or the program waits.
  if (pageEnd_ && !gathersPages_) flush();
  pageEnd_ = false;
}

// Gathers bytes (captured bytes go straight to the capture); an unreachable printer is
// reported at its first byte.
void Printer::queue(std::string_view bytes) {
  if (capture_ != nullptr) {
    capture_->append(bytes);
    return;
  }
  if (bytes.empty()) return;
  if (fd_ < 0) reach();
  queued_.append(bytes);
  if (queued_.size() >= kSendAt) flush();
}

void Printer::flush() {
  if (queued_.empty() || fd_ < 0) return;
  std::string bytes;
  bytes.swap(queued_);
  send(bytes, true);
  bytes.clear();
  queued_.swap(bytes);  // sent: the room is kept for the next lines
}

std::string Printer::hostFile() const {
  if (capture_ != nullptr || target_.empty() || target_[0] == '|') return "";
  return target_;
}

// Opens the printer's file or starts its command when it is not reached yet.
void Printer::reach() {
  if (fd_ >= 0) return;
  // the room of the lines gathered, taken once: a large write and the line that passes it
  queued_.reserve(kSendAt + kSendAt / 16);
  if (!target_.empty() && target_[0] == '|') {
    reachCommand();
  } else {
    reachFile();
  }
}

// Opens the printer file for appending without waiting (a named pipe nobody reads is out of
// reach at once). A file the run reads or writes is refused before a byte goes to it.
void Printer::reachFile() {
  if (target_.empty()) throw Failure("Device Unavailable", "no printer file (DOS_LPT1 is empty)");
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && hooks_.forbidden) {
    const std::string what = hooks_.forbidden(st.st_dev, st.st_ino);
    if (!what.empty()) {
      throw Failure("Printer file must not be the " + what,
                    "DOS_LPT1=" + target_ + " is the " + what);
    }
  }
  fd_ = host::openOutputFile(target_, O_WRONLY | O_CREAT | O_APPEND);
  if (fd_ < 0 && errno == EACCES) {
    const std::string refusal = host::refusalOf(target_);
    if (!refusal.empty()) {
      throw Failure("Path/File access error", "printer file DOS_LPT1=" + target_ + ": " + refusal);
    }
    errno = EACCES;
  }
  if (fd_ < 0) {
    throw Failure("Device Unavailable",
                  "printer file DOS_LPT1=" + target_ + ": " + std::strerror(errno));
  }
  struct stat opened {};
  gathersPages_ = ::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode);
}

// Starts the command with /bin/sh: its standard input a pipe from the printer, its standard
// output and standard error kept.
void Printer::reachCommand() {
  const std::string command = target_.substr(1);
  // A command that stops reading must fail our write, not end the program: without a handler
  // of the terminal's in place, SIGPIPE is ignored from now on.
  struct sigaction pipeAction {};
  if (sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && pipeAction.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
  }
  host::Command sh;
  sh.argv = {"/bin/sh", "-c", command};
  sh.in = host::Stream::Pipe;
  sh.out = host::Stream::Capture;
  sh.err = host::Stream::Capture;
  sh.keep = kOutputKept;
  sh.ownGroup = true;  // stopping it stops what it started (a shell's children)
  if (!child_.start(sh)) {
    throw Failure("Device Unavailable", "printer command '" + command + "' cannot be started: " +
                                            std::strerror(child_.startError()));
  }
  fd_ = child_.input();
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

// Writes bytes to the printer. When the device is not ready, waits with the keyboard served;
// a device that takes nothing for the time limit (or, without mayWait, at once) fails.
void Printer::send(std::string_view bytes, bool mayWait) {
  PipeWriteScope pipeWrites;
  long idleSince = nowMs();
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      idleSince = nowMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && mayWait) {
      const long left = timeoutMs_ - (nowMs() - idleSince);
      if (left <= 0) {
        // it will not read any more: stopped at once
        fail("stopped taking output for " + std::to_string(timeoutMs_ / 1000) + " s",
             host::kNoWait);
      }
      // a command blocked on its own output reads no more input: its output is taken
      child_.drain();
      const long most = child_.running() ? kDrainEveryMs : 1000;
      const int wait = static_cast<int>(left < most ? left : most);
      if (hooks_.waitWritable) {
        hooks_.waitWritable(fd_, wait);
      } else {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, wait);
      }
      continue;
    }
    if (n < 0 && errno == EAGAIN) return;  // not waiting: the rest is dropped
    fail(n < 0 ? std::strerror(errno) : "nothing written", timeoutMs_);
  }
}

// Ends the printer after a failed write: the command is closed and waited for up to waitMs
// (it has ended, or ends when its input closes), then stopped, so that its own messages can
// be told.
void Printer::fail(const std::string& why, long waitMs) {
  queued_.clear();
  std::string detail;
  if (child_.running()) {
    collectCommandOutput(finishCommand(waitMs, true));
    detail = "printer command '" + target_.substr(1) + "': " + why;
  } else {
    closeFd(fd_);
    detail = "printer file DOS_LPT1=" + target_ + ": " + why;
  }
  throw Failure("Device I/O Error", detail);
}

// Closes the command's input and waits for it up to waitMs (host::kNoWait: only a command that
// has ended is reaped), then stops it when stop is set; with what it wrote.
host::Ending Printer::finishCommand(long waitMs, bool stop) {
  fd_ = -1;  // the command's input, closed by finish
  return child_.finish(waitMs, stop);
}

// Notes what the command wrote: all of it when it failed, with its exit status; otherwise
// only what it wrote to standard error.
void Printer::collectCommandOutput(const host::Ending& ending) {
  const std::string command = target_.substr(1);
  const std::string out = noteText(ending.out);
  const std::string err = noteText(ending.err);
  const bool failed = commandFailed(ending);
  if (failed) {
    const int status = ending.waitStatus;
    std::string how =
        ending.stopped               ? "was stopped: it did not finish within " + timeLimit()
        : !ending.reaped             ? "did not finish"
        : WIFSIGNALED(status)        ? "was killed by signal " + std::to_string(WTERMSIG(status))
        : WEXITSTATUS(status) == 127 ? "could not be started (not found)"
                                     : "exited with status " + std::to_string(WEXITSTATUS(status));
    notes_.push_back("printer command '" + command + "' " + how);
    if (!out.empty()) notes_.push_back(out);
  }
  if (!err.empty()) notes_.push_back(err);
  const std::uint64_t dropped = (failed ? ending.outDropped : 0) + ending.errDropped;
  if (dropped > 0) {
    notes_.push_back("printer command '" + command + "': " + std::to_string(dropped) +
                     " more bytes of its output dropped (the first " +
                     std::to_string(kOutputKept / 1024) + " KB of each stream are kept)");
  }
}

std::string Printer::timeLimit() const {
  return std::to_string(timeoutMs_ / 1000) + " s (DOS_LPT1_TIMEOUT)";
}

void Printer::close() {
  flush();
  column_ = 1;
  if (child_.running()) {
    const host::Ending ending = finishCommand(timeoutMs_, true);
    collectCommandOutput(ending);
    if (ending.stopped) {
      throw Failure("Device I/O Error", "printer command '" + target_.substr(1) +
                                            "' did not finish within " + timeLimit());
    }
    if (commandFailed(ending)) {
      throw Failure("Device I/O Error", "printer command '" + target_.substr(1) + "' failed");
    }
    return;
  }
  if (fd_ < 0) return;
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) throw Failure("Device I/O Error", "printer file DOS_LPT1=" + target_);
}

void Printer::abandon() {
  if (fd_ >= 0 && !queued_.empty()) {
    std::string bytes;
    bytes.swap(queued_);
    try {
      send(bytes, false);  // a file takes its lines; a command only what fits at once
    } catch (const Failure&) {
      // the run is ending already; its own failure is the one to tell
    }
  }
  queued_.clear();
  if (child_.running()) {
    const host::Ending ending = finishCommand(host::kNoWait, false);
    if (ending.reaped) collectCommandOutput(ending);
  }
  closeFd(fd_);
}

std::vector<std::string> Printer::takeNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  return notes;
}

}  // namespace console
