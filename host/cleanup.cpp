// The register of temporary paths and the handlers that remove them; see cleanup.h. Everything
// a handler reads is written before its slot is marked used, so a handler never sees half of it.
#include "host/cleanup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace host {

namespace {

constexpr int kSlots = 16;              // temporary paths registered at once
constexpr std::size_t kPathMax = 4096;  // longest such path

// What a slot holds.
enum SlotKind : sig_atomic_t {
  kFile = 0,       // a temporary file
  kFolder = 1,     // an empty temporary folder
  kEmptyFile = 2,  // a file removed only while it is still the one registered, and empty
};

// What a handler must look at for every slot, kept apart from the paths: a run that registers
// nothing, or one path, touches one page of the table at its end instead of all sixteen.
struct SlotHead {
  volatile sig_atomic_t used = 0;
  volatile sig_atomic_t kind = kFile;
  dev_t device = 0;  // kEmptyFile: the file registered
  ino_t inode = 0;
};

SlotHead gHeads[kSlots];
char gPaths[kSlots][kPathMax];

// The signals whose default action ends the program (SIGKILL and SIGSTOP cannot be caught).
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

// Calls f for every ending signal: the list above, then the real-time signals.
template <typename F>
void forEachEndingSignal(F f) {
  for (int signal : kEndingSignals) f(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) f(signal);
}

// Removes what is registered, then dies of the signal as if it had not been caught.
extern "C" void removeAndDie(int signal) {
  removeTemporaries();
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  raise(signal);
}

void removeAtExit() {
  removeTemporaries();
}

// Fills a free slot; its number, or -1 when none is free or the path is too long.
int remember(const std::string& path, SlotKind kind, dev_t device, ino_t inode) {
  static const bool atExit = std::atexit(removeAtExit) == 0;
  (void)atExit;
  if (path.size() >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    SlotHead& slot = gHeads[i];
    if (slot.used) continue;
    std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
    slot.kind = kind;
    slot.device = device;
    slot.inode = inode;
    slot.used = 1;
    return i;
  }
  return -1;
}

// Removes a kEmptyFile slot's file when it is still the file registered and empty.
void removeIfStillEmpty(const SlotHead& slot, const char* path) {
  struct stat info {};
  if (::lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0 &&
      info.st_dev == slot.device && info.st_ino == slot.inode) {
    ::unlink(path);
  }
}

}  // namespace

int rememberTemporary(const std::string& path, bool folder) {
  return remember(path, folder ? kFolder : kFile, 0, 0);
}

int rememberEmptyFile(const std::string& path, dev_t device, ino_t inode) {
  return remember(path, kEmptyFile, device, inode);
}

void forgetTemporary(int slot) {
  if (slot >= 0 && slot < kSlots) gHeads[slot].used = 0;
}

void removeTemporaries() {
  for (int i = 0; i < kSlots; ++i) {
    const SlotHead& slot = gHeads[i];
    if (slot.used && slot.kind == kFile) ::unlink(gPaths[i]);
    if (slot.used && slot.kind == kEmptyFile) removeIfStillEmpty(slot, gPaths[i]);
  }
  for (int i = 0; i < kSlots; ++i) {
    SlotHead& slot = gHeads[i];
    if (!slot.used) continue;
    if (slot.kind == kFolder) ::rmdir(gPaths[i]);
    slot.used = 0;
  }
}

const int* endingSignals(int& count) {
  count = static_cast<int>(sizeof kEndingSignals / sizeof kEndingSignals[0]);
  return kEndingSignals;
}

void catchEndingSignals() {
  static bool done = false;
  if (done) return;
  done = true;
  forEachEndingSignal([](int signal) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
    struct sigaction handler {};
    handler.sa_handler = removeAndDie;
    sigemptyset(&handler.sa_mask);
    sigaction(signal, &handler, nullptr);
  });
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  forEachEndingSignal([&ending](int signal) { sigaddset(&ending, signal); });
  sigprocmask(SIG_BLOCK, &ending, &old_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace host
