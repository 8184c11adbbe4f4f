// Test fixtures shared across the test folders (with the file fixtures of files.h): a scripted
// keyboard with hooks, a console whose files and printer are real host ones, whole
// program runs under faults, and the screen read back as text.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/test_backend.h"
#include "tests/support/files.h"

namespace test_support {

// The scripted keyboard with hooks: onReturn(n) runs when the n-th Return of the answers is
// taken (so before the n-th answer is handed to the program), onPoll(n) at the n-th poll.
class HookedKeys : public console::TestBackend {
 public:
  std::function<void(int)> onReturn;
  std::function<void(long)> onPoll;
  std::string waitKey(int timeoutMs) override {
    std::string key = console::TestBackend::waitKey(timeoutMs);
    if (key == "\r") ++returns_;
    if (key == "\r" && onReturn) onReturn(returns_);
    return key;
  }
  std::string pollKey() override {
    std::string key = console::TestBackend::pollKey();
    if (onPoll) onPoll(polls());
    return key;
  }
  int returns() const { return returns_; }

 private:
  int returns_ = 0;
};

// A console on backend with its files in folder dir, the printer the host target
// printerTarget ("" = captured in printed), delay ticks of tickMs (0: instant) and the clock
// frozen at 1986-03-14 10:20:30.
inline std::unique_ptr<console::Console> hostedConsole(std::unique_ptr<console::Backend> backend,
                                                       const std::string& dir,
                                                       const std::string& printerTarget,
                                                       std::string& printed, int tickMs = 0) {
  console::ConsoleOptions options;
  options.names.currentDir = dir;
  options.printerTarget = printerTarget;
  if (printerTarget.empty()) options.printerCapture = &printed;
  options.tickMs = tickMs;
  options.frozenClock = console::parseClock("1986-03-14 10:20:30");
  return std::make_unique<console::Console>(std::move(backend), std::move(options));
}

// --- the screen as text ---------------------------------------------------------------------

// The whole screen as 25 rows of text, each ended by a line end.
inline std::string screenText(const console::Console& con) {
  std::string all;
  for (int r = 1; r <= console::kRows; ++r) all += con.rowText(r) + "\n";
  return all;
}

// The lowest row showing text, 0 when none does.
inline int rowOf(const console::Console& con, std::string_view text) {
  for (int r = console::kRows; r >= 1; --r) {
    if (con.rowText(r).find(text) != std::string::npos) return r;
  }
  return 0;
}

// True when a row of the screen shows text.
inline bool shows(const console::Console& con, std::string_view text) {
  return rowOf(con, text) > 0;
}

// Screen row r without its trailing blanks.
inline std::string trimmedRow(const console::Console& con, int r) {
  std::string text = con.rowText(r);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// --- whole runs under faults ----------------------------------------------------------------

// A whole program run in a temporary folder (drive C there too) on the hooked keyboard, with
// the printer a host target ("" = captured in memory).
struct FaultRun {
  TempDir dir;
  std::string printed;
  HookedKeys* keys = nullptr;
  std::unique_ptr<console::Console> con;

  explicit FaultRun(const std::string& printerTarget = "") {
    auto backend = std::make_unique<HookedKeys>();
    keys = backend.get();
    con = hostedConsole(std::move(backend), dir.path, printerTarget, printed);
  }
  // Runs program to its end and returns the exit status.
  int run(void (*program)(console::Console&)) { return console::runProgram(*con, program); }
  std::string screen() const { return screenText(*con); }
  int rowOf(std::string_view text) const { return test_support::rowOf(*con, text); }
  bool shows(std::string_view text) const { return test_support::shows(*con, text); }
};

// "" when status is one of the program's own ends, else what is wrong: status 0, 130 (Ctrl+C)
// or 1 with one of messages on the screen.
inline std::string ownEnd(int status, const FaultRun& r, const std::vector<std::string>& messages) {
  if (status == 0 || status == 130) return "";
  if (status != 1) return "status " + std::to_string(status);
  for (const std::string& m : messages) {
    if (r.shows(m)) return "";
  }
  return "status 1 without a known message:\n" + r.screen();
}

// The peak resident memory (KB) of body run in a forked child, -1 when it did not exit; its
// exit status (body's result) in *exitStatus when given.
inline long peakMemoryKbOf(const std::function<int()>& body, int* exitStatus = nullptr) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) ::_exit(body());
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
  if (exitStatus != nullptr) *exitStatus = WEXITSTATUS(status);
  return usage.ru_maxrss;
}

}  // namespace test_support
