// The one way the suite starts another program (the printer command, dsktrans and every
// later tool): argv without a shell, the environment given or the parent's, each standard
// stream on /dev/null, the parent's own, captured, or (standard input) a pipe the parent
// writes. A captured stream is a pipe the parent drains: what the child writes is kept up to a
// limit, the rest counted and dropped, so a child that writes without end cannot fill memory or
// a disk. The parent drains it whenever it waits for the child (drain(), finish()).
//
// How long a child may run is decided in finish(): the one place that waits for a child, and
// stops it when it outlives its time.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace host {

// Where a child's standard stream goes.
enum class Stream {
  Null,     // /dev/null
  Inherit,  // the parent's own
  Capture,  // kept (up to Command::keep bytes) and handed back when the child ends
  Pipe,     // a pipe the parent writes through Subprocess::input() (standard input)
};

// A program to run.
struct Command {
  std::vector<std::string> argv;                        // argv[0] found on PATH unless it has a /
  std::optional<std::vector<std::string>> environment;  // "NAME=value" each; none: the parent's
  Stream in = Stream::Null;                             // standard input
  Stream out = Stream::Null;                            // standard output
  Stream err = Stream::Null;                            // standard error
  std::size_t keep = std::numeric_limits<std::size_t>::max();  // bytes kept of each capture
  bool ownGroup = false;  // a process group of its own: stopping it stops what it started
};

// How a child ended, and what it wrote to its captured streams.
struct Ending {
  bool started = false;          // false when the program could not be started at all
  int startError = 0;            // errno of a failed start (ENOENT: no such program)
  bool reaped = false;           // the child was waited for (false: still running when left)
  bool stopped = false;          // it outlived the time finish() gave it and was stopped
  int waitStatus = 0;            // its wait status (reaped)
  std::string out;               // captured standard output (its first Command::keep bytes)
  std::string err;               // captured standard error (likewise)
  std::uint64_t outDropped = 0;  // bytes of standard output beyond those kept
  std::uint64_t errDropped = 0;  // bytes of standard error beyond those kept

  // The exit status of a child that exited; -1 when it was killed, not reaped or not started.
  int exitStatus() const;
  // True when it was started, reaped and exited with status 0.
  bool succeeded() const { return exitStatus() == 0; }
};

// How long finish() waits for a child to end by itself.
constexpr long kWaitForEver = -1;  // as long as it takes
constexpr long kNoWait = 0;        // only a child that has ended already is reaped

class Subprocess {
 public:
  Subprocess() = default;
  // A child still running is left as finish(kNoWait) leaves it.
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  // Starts the command. False (startError() says why) when it cannot be started; the streams
  // of a failed start are closed again.
  bool start(const Command& command);
  int startError() const { return startError_; }
  bool running() const { return pid_ > 0; }
  // The write end of a piped standard input (close-on-exec, blocking unless the caller changes
  // it); -1 for any other standard input.
  int input() const { return input_; }
  // Takes what the child has written to its captured streams so far, without waiting: a
  // parent that waits to write the child's input calls it meanwhile, so that a child blocked
  // on its own output does not stop reading its input.
  void drain();
  // Asks the child (its group, with ownGroup) to end: SIGTERM.
  void terminate();
  // Closes the input, then waits up to waitMs (kWaitForEver, kNoWait or milliseconds) for the
  // child to end, draining its output meanwhile. A child still running then is stopped when
  // stop is set (SIGTERM, and SIGKILL when it is still there a second later; stopped is set),
  // else left running. What it wrote is handed back in either case.
  Ending finish(long waitMs = kWaitForEver, bool stop = false);

 private:
  void signal(int sig);
  bool reap(int& status);
  bool waitFor(long waitMs, int& status);
  pid_t pid_ = -1;                     // the child, -1 when none
  int pidFd_ = -1;                     // a descriptor that is readable once it has ended (-1: none)
  bool ownGroup_ = false;              // it leads its own process group
  int startError_ = 0;                 // errno of a failed start
  int input_ = -1;                     // the write end of its piped input
  int captured_[2] = {-1, -1};         // the read ends of its captured standard output and error
  std::size_t keep_ = 0;               // bytes kept of each
  std::string kept_[2];                // what was kept
  std::uint64_t dropped_[2] = {0, 0};  // bytes dropped beyond keep_
};

// Runs the command to its end: started, waited for, its captured streams read back. With
// waitMs, a child still running after that long is stopped (Ending::stopped).
Ending run(const Command& command, long waitMs = kWaitForEver);

}  // namespace host
