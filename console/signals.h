// What must be undone when a program ends by a signal: the terminal's settings, the bytes that
// put its display back, and (through host/cleanup.h) temporary files that must not outlive
// the run.
//
// The handlers do only async-signal-safe work (write, tcsetattr, unlink) and then end the
// program by the same signal with its default action, so the exit status is 128 + n. Every
// signal whose default action ends the program is covered; a signal ignored when the program
// started stays ignored, and uninstallSignalHandlers() puts every disposition back as it was found.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace console {

// Installs the handlers: the terminating signals, SIGTSTP (restore, stop, and on continuing a
// wake-up), SIGCONT and SIGWINCH (wake-ups). wakeFd is the write end of the self-pipe the
// wake-ups go to ('c' continued, 'w' window changed); -1 for none. Idempotent.
void installSignalHandlers(int wakeFd);

// Puts back every disposition found by installSignalHandlers(). Idempotent.
void uninstallSignalHandlers();

// The terminal the handlers put back: fd whose termios were saved (-1: none) and the termios.
void setSignalTerminal(int ttyFd, const termios& saved);

// The bytes that put the display back (attributes, auto-wrap, cursor); at most 192 are kept.
// Safe to call while a handler may run: the copy a handler reads is never half written.
void setRestoreBytes(std::string_view bytes);

// The descriptor the restore bytes go to: the one the screen is drawn on (standard output
// unless told otherwise).
void setRestoreFd(int fd);

// Whether the terminal still needs restoring by a handler.
void setRestorePending(bool pending);

// Restores now what a handler would: the restore bytes, then the termios, once.
void restoreTerminalNow();

// Sends the wake-up reason to the self-pipe (async-signal-safe).
void wakeMainLoop(char reason);

// While a write of ours to a pipe is under way, a SIGPIPE is that write's EPIPE and does not
// end the program; at any other time a SIGPIPE (standard output gone) ends it quietly with
// the terminal restored.
class PipeWriteScope {
 public:
  PipeWriteScope();
  ~PipeWriteScope();
  PipeWriteScope(const PipeWriteScope&) = delete;
  PipeWriteScope& operator=(const PipeWriteScope&) = delete;
};

// The signals handled as terminating ones (for tests).
const int* terminatingSignals(int& count);

}  // namespace console
