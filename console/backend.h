// The device behind the screen and the keyboard: the terminal (terminal.cpp), or the test double
// (test_backend.h).
#pragma once

#include <string>

#include "console/screen.h"

namespace console {

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the screen as it now stands (a backend sends only what changed). A backend may keep
  // the bytes back until the program waits, a frame is due (sendNow) or the run ends.
  virtual void present(const Screen& screen) = 0;
  // present(), told that only the rows in changed can differ from the screen it was last given
  // (the cursor, the colours and the border aside).
  virtual void presentRows(const Screen& screen, RowSet changed) {
    (void)changed;
    present(screen);
  }
  // Sends at once what present() kept back: the frame of a long phase is due.
  virtual void sendNow() {}
  // One key without blocking: "" when none is waiting, else one character, or two (code 0 and
  // the scan code) for an extended key. Counts one poll.
  virtual std::string pollKey() = 0;
  // False when a poll can never give a key (the keys are answers from a pipe), so that the
  // console need not ask.
  virtual bool pollsKeys() const { return true; }
  // Waits up to timeoutMs (negative: without limit) for a key; "" on timeout.
  // Throws Failure("Input past end") when the keyboard input has ended.
  virtual std::string waitKey(int timeoutMs) = 0;
  // Sleeps, staying responsive to the terminal (resize, signals, Ctrl+C).
  virtual void sleepMs(int ms) = 0;
  // Waits until fd can be written or timeoutMs pass (true: writable), staying responsive to
  // the terminal like sleepMs.
  virtual bool waitWritable(int fd, int timeoutMs);
  // Puts the terminal back as it was (idempotent); keepColours leaves the colours in force.
  virtual void restore(bool keepColours) { (void)keepColours; }
};

}  // namespace console
