// The test double of the terminal: scripted keys, polls counted, nothing shown, time frozen by
// the console options. Whole programs run in-process on it.
#pragma once

#include <deque>
#include <limits>
#include <memory>
#include <string>

#include "console/console.h"

namespace console {

class TestBackend : public Backend {
 public:
  // A key that a poll returns at the atPoll-th poll made while the key is first in the queue
  // (1 = the first such poll); a wait for a key takes it at once.
  void pressAtPoll(long atPoll, std::string key);
  // A key typed ahead: the first poll (or wait) that finds it first in the queue takes it.
  void press(std::string key) { pressAtPoll(1, std::move(key)); }
  // An answer typed at a prompt: its characters and Return, seen by waits only (never by polls),
  // so a key watch does not eat it.
  void answer(std::string_view line);
  long polls() const { return polls_; }  // polls made so far
  bool keysLeft() const { return !keys_.empty(); }

  long presents() const { return presents_; }  // times the screen was shown
  void present(const Screen&) override { ++presents_; }
  std::string pollKey() override;
  std::string waitKey(int timeoutMs) override;
  void sleepMs(int) override {}

 private:
  struct Key {
    long atPoll;    // polls needed while first in the queue; max = waits only
    long seen = 0;  // polls made while first in the queue
    std::string text;
  };
  std::deque<Key> keys_;
  long polls_ = 0;
  long presents_ = 0;
};

// A console on a TestBackend with the printer captured in memory, the clock frozen at
// 1986-03-14 10:20:30 unless told otherwise, delay ticks instant, files in folder dir.
struct TestConsole {
  explicit TestConsole(const std::string& dir = ".",
                       const std::string& clock = "1986-03-14 10:20:30");
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;
  TestBackend* keys;    // the scripted keyboard (owned by con)
  std::string printer;  // everything printed on the printer
  std::unique_ptr<Console> con;
};

}  // namespace console
