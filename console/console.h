// The console of one program run: the 25 x 80 screen, keyboard, printer, numbered files, clock,
// random numbers and delay ticks. Program logic reaches the terminal only through this.
//
// Failures that end the program are thrown as dos::Failure (the message the screen shows);
// a requested end is thrown as dos::ProgramEnd. runProgram() is the one place that catches
// them, closes the files and turns them into an exit status.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/failure.h"
#include "console/files.h"
#include "console/format.h"

namespace dos {

// ---------------------------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------------------------

constexpr int kRows = 25;
constexpr int kCols = 80;

// One character cell: a code-page-437 byte, its foreground (0-31, 16 added = blink) and the
// background it shows (0-7; a background of 8-15 is stored as that number minus 8).
struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

// The virtual screen: cells, cursor and the colours in force.
struct Screen {
  std::array<Cell, kRows * kCols> cells{};  // row-major, row 1 column 1 first
  int row = 1;                              // cursor row, 1-25
  int col = 1;                              // cursor column, 1-80; 81 = wrap pending
  int fg = 7;                               // current foreground 0-31
  int bg = 0;                               // current background 0-15
  int border = 0;                           // border colour 0-15
  bool cursorVisible = true;                // cursor shown (while waiting for input)

  Cell& at(int r, int c) { return cells[(r - 1) * kCols + (c - 1)]; }
  const Cell& at(int r, int c) const { return cells[(r - 1) * kCols + (c - 1)]; }
};

// ---------------------------------------------------------------------------------------------
// Backend: the device behind the screen and keyboard (the terminal, or the test double)
// ---------------------------------------------------------------------------------------------

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the screen as it now stands (a backend sends only what changed).
  virtual void present(const Screen& screen) = 0;
  // One key without blocking: "" when none is waiting, else one character, or two (code 0 and
  // the scan code) for an extended key. Counts one poll.
  virtual std::string pollKey() = 0;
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

// ---------------------------------------------------------------------------------------------
// Settings of the host mapping (environment, all optional)
// ---------------------------------------------------------------------------------------------

struct ConsoleOptions {
  HostNames names;                         // drive letters and the current folder
  std::string printerTarget = "LPT1.PRN";  // file appended to, or "|command"
  std::string* printerCapture = nullptr;   // when set, printer bytes go here (tests)
  int tickMs = 5;                          // length of one delay tick
  int printerTimeoutMs = 30000;            // how long a printer may stop taking output
  std::optional<std::chrono::system_clock::time_point> frozenClock;  // DOS_CLOCK

  // Reads DOS_LPT1, DOS_DRIVE_A..Z, DOS_TICK_MS and DOS_CLOCK. A DOS_TICK_MS or DOS_CLOCK
  // that cannot be read keeps the default, with one warning line on warnings that starts with
  // programName ("katuvc: DOS_TICK_MS=abc is not ...; using 5").
  static ConsoleOptions fromEnvironment(const std::string& programName,
                                        std::FILE* warnings = stderr);
};

// Parses "YYYY-MM-DD HH:MM:SS" as local time; nullopt when malformed.
std::optional<std::chrono::system_clock::time_point> parseClock(const std::string& text);

// ---------------------------------------------------------------------------------------------
// Output channels: the screen, the printer, an open file
// ---------------------------------------------------------------------------------------------

class Console;

// Where one print statement goes. Items: print(string), print(number); separators: none (just
// the next call), zone(), nl().
class Channel {
 public:
  virtual ~Channel() = default;
  Channel& print(std::string_view s);  // string item
  Channel& print(const char* s) { return print(std::string_view(s)); }
  Channel& print(const std::string& s) { return print(std::string_view(s)); }
  Channel& print(float v);  // numeric item: leading blank or minus, trailing blank
  Channel& print(double v) { return print(static_cast<float>(v)); }
  Channel& print(int v) { return print(static_cast<float>(v)); }
  Channel& print(long v) { return print(static_cast<float>(v)); }
  Channel& zone();      // to the next 14-column print zone
  Channel& nl();        // line end
  Channel& formFeed();  // a page break: a line holding only code 12
  // Formatted printing (see formatUsing), no line end.
  Channel& printUsing(std::string_view tmpl, std::initializer_list<UsingItem> items);
  Channel& printUsing(std::string_view tmpl, const std::vector<UsingItem>& items);
  // 1-based column where the next character goes.
  virtual int column() const = 0;

 protected:
  virtual void emit(std::string_view bytes) = 0;  // characters, no line end
  virtual void lineEnd() = 0;
  virtual int width() const { return 0; }  // 0: no line width
};

// ---------------------------------------------------------------------------------------------
// The console
// ---------------------------------------------------------------------------------------------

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
  std::string inkey();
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
  std::string readLine(int n);
  std::string_view getRecord(int n, long record);  // the record's bytes (record length)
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
  void flush();      // show the screen now
  void flushSoon();  // show it when a frame (20 ms) has passed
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
  struct EchoPlace;
  void eraseEcho(const EchoPlace& place);
  long scrolls_ = 0;               // times the screen has scrolled up
  std::time_t timeShownFor_ = -1;  // the second timeShown_ was made for
  std::string timeShown_;          // the time string of that second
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
  std::chrono::steady_clock::time_point lastFlush_{};
  Screen presented_;             // the screen as the backend was last given it
  bool presentedValid_ = false;  // presented_ holds a screen
  bool keepColours_ = false;
  Failure endFailure_{""};
};

// Runs body on con, the one place where a program's end is decided: a normal return gives 0,
// ProgramEnd its status, a Failure prints its message on the screen and gives 1. Files are
// closed and the screen flushed in every case.
int runProgram(Console& con, const std::function<void(Console&)>& body);

}  // namespace dos
