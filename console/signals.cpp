// The signal handlers and the plain data they read. Everything a handler touches is written
// before it is marked ready, so a handler never sees half of it.
#include "console/signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/cleanup.h"
#include "host/io.h"

namespace console {

namespace {

constexpr size_t kRestoreMax = 192;  // bytes that put the display back

// The terminal a handler restores. The restore bytes are double-buffered.
struct TerminalState {
  volatile sig_atomic_t pending = 0;   // the terminal still needs restoring
  int ttyFd = -1;                      // fd whose termios were saved; -1 when not a tty
  volatile sig_atomic_t screenFd = 1;  // fd the restore bytes go to (the screen's)
  termios saved{};                     // the termios found at start
  char bytes[2][kRestoreMax]{};        // the bytes that put the display back
  volatile sig_atomic_t length[2]{};   // their lengths
  volatile sig_atomic_t which = 0;     // the buffer in use
};

TerminalState gTerminal;
volatile sig_atomic_t gWakeFd = -1;
volatile sig_atomic_t gWokenUp = 0;     // a wake-up was sent since the flag was last taken
volatile sig_atomic_t gPipeWrites = 0;  // writes of ours to a pipe under way

// A signal's disposition as found at install time.
struct Saved {
  int sig;
  struct sigaction old;
};
std::vector<Saved> gSaved;
bool gInstalled = false;

// The restore of the handlers: the prepared bytes, then the saved termios, once.
void restoreTerminal() {
  if (!gTerminal.pending) return;
  gTerminal.pending = 0;
  const int w = gTerminal.which;
  host::writeAll(gTerminal.screenFd,
                 std::string_view(gTerminal.bytes[w], static_cast<size_t>(gTerminal.length[w])));
  if (gTerminal.ttyFd >= 0) tcsetattr(gTerminal.ttyFd, TCSANOW, &gTerminal.saved);
}

// A terminating signal: restore, remove the temporary files, then die of the signal with its
// default action. A SIGPIPE during a write of ours to a pipe only makes that write fail.
void onTerminating(int sig) {
  const int savedErrno = errno;
  if (sig == SIGPIPE && gPipeWrites > 0) {
    errno = savedErrno;
    return;
  }
  restoreTerminal();
  host::removeTemporaries();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);  // blocked until the handler returns, then the default action ends the program
  errno = savedErrno;
}

void installStop();

// SIGTSTP: the terminal back to cooked mode, stop; on continuing, wake the main loop, which
// enters raw mode again and redraws.
void onStop(int) {
  const int savedErrno = errno;
  const bool wasPending = gTerminal.pending;
  restoreTerminal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  installStop();
  gTerminal.pending = wasPending;
  wakeMainLoop('c');
  errno = savedErrno;
}

void onContinue(int) {
  wakeMainLoop('c');
}
void onResize(int) {
  wakeMainLoop('w');
}

// Sets handler for sig and keeps what was there, in one call; a signal ignored at start (nohup)
// gets its ignoring back, and stays ignored. The caller holds the signals back meanwhile, so
// that none is taken by the handler in between (one pending then is dropped with the ignoring).
void installOne(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  struct sigaction old {};
  if (sigaction(sig, &sa, &old) != 0) return;
  if (old.sa_handler == SIG_IGN) {
    sigaction(sig, &old, nullptr);
    return;
  }
  gSaved.push_back({sig, old});
}

void installStop() {
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

}  // namespace

void installSignalHandlers(int wakeFd) {
  gWakeFd = wakeFd;
  if (gInstalled) return;
  gInstalled = true;
  gSaved.clear();
  int count = 0;
  const int* terminating = host::endingSignals(count);
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  for (int i = 0; i < count; ++i) installOne(terminating[i], onTerminating, SA_RESTART);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) installOne(sig, onTerminating, SA_RESTART);
  installOne(SIGTSTP, onStop, SA_RESTART);
  installOne(SIGCONT, onContinue, SA_RESTART);
  installOne(SIGWINCH, onResize, SA_RESTART);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void uninstallSignalHandlers() {
  if (!gInstalled) return;
  gInstalled = false;
  for (auto it = gSaved.rbegin(); it != gSaved.rend(); ++it) sigaction(it->sig, &it->old, nullptr);
  gSaved.clear();
  gWakeFd = -1;
}

void setSignalTerminal(int ttyFd, const termios& saved) {
  gTerminal.ttyFd = -1;
  gTerminal.saved = saved;
  gTerminal.ttyFd = ttyFd;
}

void setRestoreBytes(std::string_view bytes) {
  const int spare = 1 - gTerminal.which;
  const size_t n = std::min(bytes.size(), kRestoreMax);
  std::memcpy(gTerminal.bytes[spare], bytes.data(), n);
  gTerminal.length[spare] = static_cast<sig_atomic_t>(n);
  gTerminal.which = spare;
}

void setRestoreFd(int fd) {
  gTerminal.screenFd = fd;
}

void setRestorePending(bool pending) {
  gTerminal.pending = pending ? 1 : 0;
}

void restoreTerminalNow() {
  restoreTerminal();
}

void wakeMainLoop(char reason) {
  const int fd = gWakeFd;
  if (fd < 0) return;
  const int savedErrno = errno;
  const ssize_t n = ::write(fd, &reason, 1);
  (void)n;
  gWokenUp = 1;  // after the byte, so that a reader that clears the flag first never misses it
  errno = savedErrno;
}

bool takeWakeUpFlag() {
  if (!gWokenUp) return false;
  gWokenUp = 0;
  return true;
}

PipeWriteScope::PipeWriteScope() {
  gPipeWrites = gPipeWrites + 1;
}
PipeWriteScope::~PipeWriteScope() {
  gPipeWrites = gPipeWrites - 1;
}

const int* terminatingSignals(int& count) {
  return host::endingSignals(count);
}

}  // namespace console
