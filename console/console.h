// The console of one program run: the 25 x 80 screen, keyboard, printer, numbered files, clock,
// random numbers and delay ticks. Program logic reaches the terminal only through this.
//
// Failures that end the program are thrown as console::Failure (the message the screen shows);
// a requested end is thrown as console::ProgramEnd. runProgram() is the one place that catches
// them, closes the files and turns them into an exit status.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/channel.h"
#include "console/failure.h"
#include "console/files.h"
#include "console/format.h"
#include "console/options.h"
#include "console/screen.h"

namespace console {

class Console {
 public:
  Console(std::unique_ptr<Backend> backend, ConsoleOptions options);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- screen -----------------------------------------------------------------------------
  void cls();                     // blank in the background, cursor home
  void locate(int row);           // keeps the column
  void locate(int row, int col);  // Failure("Illegal function call") outside
  void color(std::optional<int> fg, std::optional<int> bg = std::nullopt,
             std::optional<int> border = std::nullopt);
  const Screen& screen() const { return screen_; }
  std::string rowText(int row) const;  // the 80 bytes of a row
  Channel& scr();                      // print to the screen
  Channel& lpt();                      // print to the printer
  Channel& file(int n);                // print to open file n

  // --- keyboard ---------------------------------------------------------------------------
  // Poll: "" when no key is waiting, else the key (two characters for an extended key).
  // Ctrl+C ends the program (ProgramEnd{130}).
  std::string inkey() {
    flushSoon();
    if (!pollsKeys_) return std::string();
    return pollBackend();
  }
  // False when a poll never gives a key (the answers come from a pipe or a file): inkey is
  // then flushSoon and "".
  bool pollsKeys() const { return pollsKeys_; }
  // Waits for one key (flushing the screen first).
  std::string waitKey();
  // Waits at most ms for a key; "" when none came.
  std::string waitKeyFor(int ms);
  // Prompted input of a string answer: prints prompt (and "? " when questionMark), reads a line
  // with echo and editing, ends the line unless stayOnLine. The answer is trimmed and cut at
  // the first comma; a double-quoted answer keeps its blanks and commas.
  std::string input(std::string_view prompt, bool questionMark = false, bool stayOnLine = false);

  // --- clock, random numbers, delay ticks ----------------------------------------------------
  std::string timeString();  // "HH:MM:SS"
  std::string dateString();  // "MM-DD-YYYY"
  void randomize(long seed);
  float rnd();                  // uniform in [0, 1)
  void delayTicks(long ticks);  // a wait of that many delay ticks
  void tick();                  // one delay tick

  // --- files ------------------------------------------------------------------------------
  void open(int n, std::string_view name, FileMode mode, int recordLength = 128);
  bool eof(int n);
  std::string readItem(int n);
  void readItem(int n, std::string& item);  // the same into item, its room kept
  std::string readLine(int n);
  void readLine(int n, std::string& line);          // the same into line, its room kept
  std::string_view getRecord(int n, long record) {  // the record's bytes (record length)
    return files_->getRecord(n, record);
  }
  void close(int n);
  void closeAll();
  void closePrinter();  // flushes the printer; reports a failed command
  void flushPrinter();  // sends the printer lines gathered so far
  // The run ends by a break or a failure: files closed (a replacing one dropped), the printer
  // given what it takes at once. Never throws.
  void abandonAll();
  // True when the DOS name leads to the host file the printer appends to.
  bool isPrinterFile(std::string_view dosName) const;
  // What a printer command wrote, and why it failed, for standard error (taken once).
  std::vector<std::string> takePrinterNotes() { return printer_->takeNotes(); }
  void setDeviceWidth(std::string_view device, int width);
  // True when both DOS names lead to the same host file (after drive mapping and the
  // case-insensitive lookup).
  bool sameFile(std::string_view a, std::string_view b) const;
  FileTable& files() { return *files_; }

  // --- display ----------------------------------------------------------------------------
  void flush();  // show the screen now
  // Show it when a frame (20 ms) has passed; the clock is read only when there is something to
  // show, and while polls come fast, only at every so many of them (see flushIfDue).
  void flushSoon() {
    if (!changedSincePresent()) return;
    if (--pollsToClock_ > 0) return;
    flushIfDue();
  }
  const ConsoleOptions& options() const { return options_; }
  // The failure that ended the run, as runProgram found it (empty message: none).
  const Failure& endFailure() const { return endFailure_; }
  void setEndFailure(const Failure& f) { endFailure_ = f; }
  // Leave the colours in force when the program ends (HUEPICK).
  void keepColoursOnExit() { keepColours_ = true; }
  bool keepsColours() const { return keepColours_; }

  // Writes characters at the cursor as the screen channel does (wrap at column 80, scroll).
  void putText(std::string_view bytes);
  void newLine();

 private:
  friend class ScreenChannel;
  void scrollUp();
  void putChar(uint8_t ch);
  Cell cellOf(uint8_t ch) const;  // ch in the colours in force
  // Where the cursor stood before a character of an input line was echoed, and how many times
  // the screen had scrolled by then.
  struct EchoPlace {
    int row, col;
    long scrolls;
  };
  void eraseEcho(const EchoPlace& place);
  std::vector<EchoPlace> echoPlaces_;  // input's places, its room kept from one input to the next
  long scrolls_ = 0;                   // times the screen has scrolled up
  std::time_t timeShownFor_ = -1;      // the second timeShown_ was made for
  std::string timeShown_;              // the time string of that second
  std::chrono::system_clock::time_point now() const;

  std::unique_ptr<Backend> backend_;
  ConsoleOptions options_;
  Screen screen_;
  std::unique_ptr<Printer> printer_;
  std::unique_ptr<FileTable> files_;
  std::unique_ptr<Channel> screenChannel_;
  std::unique_ptr<Channel> printerChannel_;
  std::vector<std::unique_ptr<Channel>> fileChannels_;  // one per file number, made on use
  uint64_t randomState_ = 0x2545F4914F6CDD1DULL;
  long lastFlushMs_ = -1000;  // when the screen was last flushed (coarse clock)
  long lastReadMs_ = -1000;   // what flushIfDue last read of the clock
  int pollStride_ = 1;        // polls between two readings of the clock by flushSoon
  int pollsToClock_ = 0;      // polls left before the next reading
  // What the backend was last given besides the cells, and the rows written since.
  struct Presented {
    int row, col, fg, bg, border;
    bool cursorVisible;
  };
  Presented presented_{};
  bool presentedValid_ = false;    // presented_ holds what a present gave
  bool pollsKeys_ = true;          // a poll can give a key (the backend's pollsKeys)
  RowSet changedRows_ = kAllRows;  // rows whose cells may have changed since then
  // True when the screen may differ from what the backend was last given.
  bool changedSincePresent() const {
    const Presented& p = presented_;
    return !presentedValid_ || changedRows_ != 0 || p.row != screen_.row || p.col != screen_.col ||
           p.fg != screen_.fg || p.bg != screen_.bg || p.border != screen_.border ||
           p.cursorVisible != screen_.cursorVisible;
  }
  void flushIfDue();          // flushSoon's frame: shown and sent when 20 ms have passed
  void clockAtEveryPoll();    // flushSoon reads the clock at the next poll and every one after
  std::string pollBackend();  // inkey's poll of the backend
  bool keepColours_ = false;
  Failure endFailure_{""};
};

// Runs body on con, the one place where a program's end is decided: a normal return gives 0,
// ProgramEnd its status, a Failure prints its message on the screen and gives 1. Files are
// closed and the screen flushed in every case.
int runProgram(Console& con, const std::function<void(Console&)>& body);

}  // namespace console
