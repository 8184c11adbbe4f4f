// The terminal backend: raw mode, the renderer's output, keys through the key decoder, window
// size, signals, and the end of a run on the terminal.
#pragma once

#include <termios.h>

#include <deque>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/charset.h"
#include "console/command_line.h"
#include "console/keys.h"
#include "console/render.h"
#include "console/terminfo.h"

namespace console {

// The descriptor the screen is drawn on: standard output when it is a terminal; else, when
// standard input is a terminal, that terminal (so that `katuvc | tee run.log` still shows the
// run and echoes what is typed); -1 when neither is, and nothing is drawn.
int screenDescriptor();

// The backend on stdin and stdout. When stdin is a terminal it runs in raw mode and is polled
// for keys; otherwise its bytes are typed answers, read only when the program waits for a key
// or an answer. The screen is drawn by diff on screenFd (from screenDescriptor(), which the
// backend then owns); with none nothing is drawn while the program runs. When stdout is not a
// terminal, the last screen is written to it as plain text at the end.
class TerminalBackend : public Backend {
 public:
  TerminalBackend(const ProgramInfo& info, const TermInfo& term, TerminalCharset charset,
                  int screenFd);
  ~TerminalBackend() override;

  void present(const Screen& screen) override;
  std::string pollKey() override;
  std::string waitKey(int timeoutMs) override;
  void sleepMs(int ms) override;
  bool waitWritable(int fd, int timeoutMs) override;
  void restore(bool keepColours) override;

  bool inTty() const { return inTty_; }
  // The key-code dump's read: waits for input (or for a held Esc to time out), then gives the
  // bytes read and the keys they made; Ctrl+C is a key like any other. False once the input
  // has ended.
  bool readForDump(std::string& bytes, std::vector<std::string>& keys);

 private:
  void enterRawMode();
  void readWindowSize();
  RenderTarget target() const { return {mode_, winRows_, winCols_, glyphs_}; }
  void render();
  void prepareRestoreBytes();
  std::string restoreBytes(bool below) const;
  bool waitFor(int fd, short events, int timeoutMs);
  void readInput(int timeoutMs);
  void takeInput();
  void serviceWakeups();
  std::string nextKey();
  void suspend();

  ColourMode mode_;                 // how colours are sent
  TerminalCharset charset_;         // the terminal's character set
  const GlyphTable* glyphs_;        // nullptr: UTF-8
  bool inTty_;                      // stdin is a terminal (raw mode, Ctrl+Z suspends, polls)
  int screenFd_;                    // where the screen is drawn; -1: nowhere
  bool drawn_;                      // the screen is drawn (screenFd_ is a terminal)
  bool plainAtEnd_;                 // stdout is not a terminal: the last screen goes to it
  int wakePipe_[2] = {-1, -1};      // self-pipe of the signal handlers
  KeyDecoder decoder_;              // bytes to keys
  std::deque<std::string> keys_;    // keys decoded and not yet taken
  bool inputEnded_ = false;         // stdin reached its end
  long lastAsked_ = -1000;          // when a poll last asked the terminal
  std::string* rawSeen_ = nullptr;  // when set, every byte read is copied here (key dump)
  int winRows_ = kRows;             // window size
  int winCols_ = kCols;
  Screen last_;               // the screen the program last presented
  bool haveLast_ = false;     // present() was called
  Screen shown_;              // what the window shows now
  bool shownValid_ = false;   // false: the next render redraws everything
  bool noticeShown_ = false;  // the "window too small" notice is up
  bool restored_ = false;     // restore() ran
  termios saved_{};           // the termios found at start
};

}  // namespace console
