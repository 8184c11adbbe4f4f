// The terminal backend's frames: a frame whose key is already waiting stays in the backend and
// goes out with the next ones, written before the program waits for a key that is not there,
// byte for byte what the renderer gives frame after frame; 64 KiB gathered go out at once.
// Runs on a pseudo-terminal of 80 x 25, the keys from a pipe put in place of standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "console/render.h"
#include "console/terminal_backend.h"

namespace {

using console::Cell;
using console::Screen;

// Standard input a pipe for the length of a test; its write end types the keys.
struct PipedStdin {
  int saved = -1;
  int typing = -1;
  PipedStdin() {
    int fds[2];
    if (pipe(fds) != 0) return;
    saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    typing = fds[1];
  }
  ~PipedStdin() {
    if (typing >= 0) close(typing);
    if (saved >= 0) {
      dup2(saved, STDIN_FILENO);
      close(saved);
    }
  }
  void type(const std::string& keys) const {
    ASSERT_EQ(write(typing, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
};

// A pseudo-terminal of 80 x 25: the backend draws on its slave side; a thread keeps reading
// the master side (a pty holds only a few KiB), and the test asks what arrived between two of
// its own marks, which it writes to the slave side after the backend's writes.
class Pty {
 public:
  Pty() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    reader_ = std::thread([this] { readAll(); });
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);  // the reader sees the end once the backend's copy is closed
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }
  bool open() const { return master_ >= 0; }
  int slave() const { return slave_; }

  // The bytes the terminal was sent since the last call: a mark is written after them and
  // everything before it is taken.
  std::string sinceLastMark() {
    const std::string mark = "\x1b[" + std::to_string(++marks_) + "z";
    EXPECT_EQ(write(slave_, mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    std::unique_lock<std::mutex> lock(mutex_);
    const bool seen = arrived_.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return received_.find(mark) != std::string::npos; });
    EXPECT_TRUE(seen) << "the mark never came back";
    const size_t at = received_.find(mark);
    std::string before = received_.substr(0, at == std::string::npos ? received_.size() : at);
    received_.erase(0, at == std::string::npos ? received_.size() : at + mark.size());
    return before;
  }

 private:
  void readAll() {
    char buf[65536];
    for (;;) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      received_.append(buf, static_cast<size_t>(n));
      arrived_.notify_all();
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int marks_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;  // read and not yet taken
};

// A screen whose cells show letter in the colours (fg, bg), the cursor hidden.
Screen screenOf(char letter, int fg, int bg) {
  Screen s;
  for (Cell& c : s.cells)
    c = Cell{static_cast<uint8_t>(letter), static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)};
  s.cursorVisible = false;
  return s;
}

std::unique_ptr<console::TerminalBackend> backendOn(Pty& pty) {
  console::ProgramInfo info;
  info.name = "test";
  return std::make_unique<console::TerminalBackend>(info, console::TermInfo{},
                                                    console::TerminalCharset{}, dup(pty.slave()));
}

TEST(TerminalFrames, AFrameWhoseKeyIsWaitingGoesOutWithTheNextBeforeTheWait) {
  PipedStdin in;
  Pty pty;
  ASSERT_TRUE(pty.open());
  auto backend = backendOn(pty);
  const console::RenderTarget target;
  Screen a = screenOf('a', 7, 0), b = a, c = a;
  b.at(3, 4) = Cell{'B', 14, 1};
  c.at(20, 70) = Cell{'C', 15, 2};
  c.cursorVisible = true;
  in.type("xy");

  backend->present(a);
  EXPECT_EQ(backend->waitKey(-1), "x");  // the key was there: nothing written yet
  EXPECT_EQ(pty.sinceLastMark(), "");
  backend->present(b);
  EXPECT_EQ(backend->waitKey(-1), "y");
  EXPECT_EQ(pty.sinceLastMark(), "");
  backend->present(c);
  EXPECT_EQ(backend->waitKey(1), "");  // no key: the frames go out before the wait
  EXPECT_EQ(pty.sinceLastMark(), console::renderUpdate(a, nullptr, target) +
                                     console::renderUpdate(b, &a, target) +
                                     console::renderUpdate(c, &b, target));
  backend->restore(true);  // (no plain text of the last screen on standard output)
  backend.reset();
}

TEST(TerminalFrames, SixtyFourKibibytesGatheredGoOutWithoutAWait) {
  PipedStdin in;
  Pty pty;
  ASSERT_TRUE(pty.open());
  auto backend = backendOn(pty);
  // Whole screens drawn over each other in other colours: each frame sends every cell.
  const Screen screens[2] = {screenOf('x', 7, 0), screenOf('y', 14, 1)};
  std::string rendered;
  for (int i = 0; rendered.size() < (1u << 16); ++i) {
    backend->present(screens[i % 2]);
    rendered += i == 0 ? console::renderUpdate(screens[0], nullptr, {})
                       : console::renderUpdate(screens[i % 2], &screens[(i + 1) % 2], {});
    const std::string sent = pty.sinceLastMark();
    EXPECT_EQ(sent, rendered.size() < (1u << 16) ? "" : rendered) << "frame " << i;
  }
  backend->restore(true);  // (no plain text of the last screen on standard output)
  backend.reset();
}

}  // namespace
