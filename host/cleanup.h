// What must not outlive a run: temporary files and folders, removed when the run ends, however
// it ends. Each is registered while it exists; a signal handler (the console's, or the one
// catchEndingSignals installs for a program without a terminal) and the exit of the process
// remove what is still registered.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace host {

// Registers a temporary file (or, with folder, an empty temporary folder) for removal. Returns
// a slot for forget, or -1 when the table is full or the path too long (then it is left).
int rememberTemporary(const std::string& path, bool folder = false);

// Registers a file made empty for a while (a lock's file that was missing): removed only when
// it is still that file (device, inode) and still empty, so a file renamed into its place stays.
int rememberEmptyFile(const std::string& path, dev_t device, ino_t inode);

// Takes a path off the register once it is renamed or removed.
void forgetTemporary(int slot);

// Removes every registered path, files before folders, and forgets them. Async-signal-safe:
// a signal handler may call it.
void removeTemporaries();

// The signals whose default action ends the program, every one that can be caught (the real-
// time signals SIGRTMIN..SIGRTMAX besides these); count set to their number. The console's
// handlers and catchEndingSignals cover the same ones.
const int* endingSignals(int& count);

// For a program that has no handlers of its own: every ending signal (endingSignals and the
// real-time ones) removes what is registered, then ends the program by the same signal. A
// signal ignored when the program started (as nohup and background shells arrange) stays
// ignored. Once per process.
void catchEndingSignals();

// Holds the ending signals back while a temporary file is made and registered, so that no
// signal comes between the two; they are let through again on the way out.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace host
