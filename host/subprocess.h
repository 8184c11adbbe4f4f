// The one way the suite starts another program (the printer command, dsktrans and every
// later tool): argv without a shell, the environment given or the parent's, each standard
// stream on /dev/null, the parent's own, captured, or (standard input) a pipe the parent
// writes. A captured stream goes to an unlinked temporary file, so a child that writes much
// never blocks on a parent busy with something else, and is read back when the child ends.
//
// How long a child may run and how much of its output is kept are decided in finish(): the
// one place that waits for a child.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace host {

// Where a child's standard stream goes.
enum class Stream {
  Null,     // /dev/null
  Inherit,  // the parent's own
  Capture,  // kept and read back when the child ends (output streams)
  Pipe,     // a pipe the parent writes through Subprocess::input() (standard input)
};

// A program to run.
struct Command {
  std::vector<std::string> argv;                        // argv[0] found on PATH unless it has a /
  std::optional<std::vector<std::string>> environment;  // "NAME=value" each; none: the parent's
  Stream in = Stream::Null;                             // standard input
  Stream out = Stream::Null;                            // standard output
  Stream err = Stream::Null;                            // standard error
};

// How a child ended, and what it wrote to its captured streams.
struct Ending {
  bool started = false;  // false when the program could not be started at all
  int startError = 0;    // errno of a failed start (ENOENT: no such program)
  bool reaped = false;   // the child was waited for (false: still running when left)
  int waitStatus = 0;    // its wait status (reaped)
  std::string out;       // captured standard output
  std::string err;       // captured standard error

  // The exit status of a child that exited; -1 when it was killed, not reaped or not started.
  int exitStatus() const;
  // True when it was started, reaped and exited with status 0.
  bool succeeded() const { return exitStatus() == 0; }
};

class Subprocess {
 public:
  Subprocess() = default;
  // A child still running is left as finish(false) leaves it.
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
  // Asks the child to end (SIGTERM).
  void terminate();
  // Closes the input, then waits for the child to end (wait) or only reaps it when it has ended
  // already (!wait), and reads back at most captureLimit bytes of each captured stream.
  Ending finish(bool wait, std::size_t captureLimit = std::numeric_limits<std::size_t>::max());

 private:
  pid_t pid_ = -1;              // the child, -1 when none
  int startError_ = 0;          // errno of a failed start
  int input_ = -1;              // the write end of its piped input
  int captured_[2] = {-1, -1};  // the files its standard output and standard error go to
};

// Runs the command to its end: started, waited for, its captured streams read back whole.
Ending run(const Command& command);

}  // namespace host
