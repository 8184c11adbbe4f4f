// The test double of the terminal: scripted keys with poll gates, nothing shown.
#include "console/test_backend.h"

namespace console {

namespace {
constexpr long kWaitsOnly = std::numeric_limits<long>::max();
}

void TestBackend::pressAtPoll(long atPoll, std::string key) {
  keys_.push_back(Key{atPoll < 1 ? 1 : atPoll, 0, std::move(key)});
}

void TestBackend::answer(std::string_view line) {
  for (char c : line) keys_.push_back(Key{kWaitsOnly, 0, std::string(1, c)});
  keys_.push_back(Key{kWaitsOnly, 0, "\r"});
}

std::string TestBackend::pollKey() {
  ++polls_;
  if (keys_.empty() || keys_.front().atPoll == kWaitsOnly) return "";
  Key& front = keys_.front();
  if (++front.seen < front.atPoll) return "";
  std::string key = std::move(front.text);
  keys_.pop_front();
  return key;
}

std::string TestBackend::waitKey(int) {
  if (keys_.empty()) throw Failure("Input past end");
  std::string key = std::move(keys_.front().text);
  keys_.pop_front();
  return key;
}

TestConsole::TestConsole(const std::string& dir, const std::string& clock) {
  auto backend = std::make_unique<TestBackend>();
  keys = backend.get();
  ConsoleOptions options;
  options.names.currentDir = dir;
  options.printerCapture = &printer;
  options.tickMs = 0;
  options.frozenClock = parseClock(clock);
  con = std::make_unique<Console>(std::move(backend), std::move(options));
}

}  // namespace console
