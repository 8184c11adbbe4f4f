// The printer: text appended to a file, piped into a command ("|lp -s"), or captured in memory.
//
// Lines are gathered and sent in large writes: when much has gathered, whenever the program
// asks (before it waits for a key or an answer, at the end) and, to a command or a device, at
// every form feed (a page is printed while the run goes on). The printer is reached at the
// first byte, so an unreachable one is reported at once: Failure("Device Unavailable").
// A failed write, a command that fails, one that stops reading for longer than the time limit
// and one that has not finished when the time limit has passed after the end (it is stopped:
// SIGTERM, then SIGKILL) give Failure("Device I/O Error"). A command's standard output and
// standard error never reach the terminal: their first 64 KB each are kept (the rest counted
// and dropped) and handed over as notes for standard error.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/subprocess.h"

namespace console {

class Printer {
 public:
  // What the printer needs of the rest of the console.
  struct Hooks {
    // Waits until fd can be written or timeoutMs pass (true: writable). Keeps the keyboard
    // served meanwhile, so Ctrl+C still ends the run. Without it, a plain poll().
    std::function<bool(int fd, int timeoutMs)> waitWritable;
    // What the host file (device, inode) is to the run when the printer must not write it (the
    // listing, the source, the work file), "" when it may.
    std::function<std::string(dev_t, ino_t)> forbidden;
  };

  // target: a host file appended to, "|command", or "" (unreachable); capture: when set,
  // every byte goes there instead. timeoutMs: how long a command may stop reading.
  Printer(std::string target, std::string* capture, Hooks hooks = {}, int timeoutMs = 30000);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  void write(std::string_view bytes);  // characters, no line end; honours the device width
  void lineEnd();                      // CR LF
  int column() const { return column_; }
  void setWidth(int width) { width_ = width; }  // 0 = no limit
  // Sends the lines gathered so far.
  void flush();
  // Flushes and closes; waits for a command within the time limit (then stops it) and reports
  // its failure.
  void close();
  // The run is ending by a break or a failure: what is gathered goes out if it can without
  // waiting, the command's input is closed and the command is not waited for.
  void abandon();
  // What a command wrote, and why it failed, for standard error after the terminal is
  // restored (taken once).
  std::vector<std::string> takeNotes();
  // The host file the printer appends to, "" for a command or a capture.
  std::string hostFile() const;

 private:
  void queue(std::string_view bytes);
  void reach();
  void reachFile();
  void reachCommand();
  void send(std::string_view bytes, bool mayWait);
  [[noreturn]] void fail(const std::string& why, long waitMs);
  host::Ending finishCommand(long waitMs, bool stop);
  void collectCommandOutput(const host::Ending& ending);
  std::string timeLimit() const;

  std::string target_;
  std::string* capture_;
  Hooks hooks_;
  int timeoutMs_;
  std::string queued_;      // gathered bytes not yet sent
  int fd_ = -1;             // the file, or the command's input (owned by child_)
  host::Subprocess child_;  // the command
  int column_ = 1;
  int width_ = 0;
  bool pageEnd_ = false;       // the line being printed holds a form feed
  bool gathersPages_ = false;  // a regular file: complete pages wait for a large write
  std::vector<std::string> notes_;
};

// The column after byte c was written at column: CR goes back to 1, a backspace one back,
// other control characters do not move, every other byte moves one on.
int columnAfter(int column, unsigned char c);

// The column after text was written at column, byte by byte as columnAfter counts (a text
// without control characters moves the column by its length).
int columnAfterText(int column, std::string_view text);

// The bytes to send for text written at column on a device of the given width (0: none): a
// CR LF goes before each character that would pass the width. Updates column.
std::string wrapToWidth(std::string_view text, int& column, int width);

}  // namespace console
