// The register of temporary paths and the handlers that remove them; see cleanup.h. Everything
// a handler reads is written before its slot is marked used, so a handler never sees half of it.
#include "host/cleanup.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace host {

namespace {

constexpr int kSlots = 16;              // temporary paths registered at once
constexpr std::size_t kPathMax = 4096;  // longest such path

struct Slot {
  volatile sig_atomic_t used = 0;
  volatile sig_atomic_t folder = 0;
  char path[kPathMax]{};
};

Slot gSlots[kSlots];

// The signals that end a run and after which no temporary file may stay behind.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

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

}  // namespace

int rememberTemporary(const std::string& path, bool folder) {
  static const bool atExit = std::atexit(removeAtExit) == 0;
  (void)atExit;
  if (path.size() >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = gSlots[i];
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.folder = folder ? 1 : 0;
    slot.used = 1;
    return i;
  }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot >= 0 && slot < kSlots) gSlots[slot].used = 0;
}

void removeTemporaries() {
  for (Slot& slot : gSlots) {
    if (slot.used && !slot.folder) ::unlink(slot.path);
  }
  for (Slot& slot : gSlots) {
    if (slot.used && slot.folder) ::rmdir(slot.path);
    slot.used = 0;
  }
}

void catchEndingSignals() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int signal : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = removeAndDie;
    sigemptyset(&handler.sa_mask);
    sigaction(signal, &handler, nullptr);
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &old_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace host
