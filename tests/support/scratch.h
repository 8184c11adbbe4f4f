// Test fixtures shared across the test folders: a temporary folder, whole-file reads and writes,
// a scripted keyboard with hooks, and a console whose files and printer are real host ones.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/test_backend.h"

namespace test_support {

// A fresh folder under the system's temporary folder, removed with its contents at the end.
struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "katuv_test.XXXXXX").string();
    path = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The host path of a file in the folder.
  std::string file(std::string_view name) const { return path + "/" + std::string(name); }
  std::string operator/(std::string_view name) const { return file(name); }
};

// The bytes of a host file ("" when it is missing).
inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes bytes as the whole of a host file.
inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The scripted keyboard with hooks: onReturn(n) runs when the n-th Return of the answers is
// taken (so before the n-th answer is handed to the program), onPoll(n) at the n-th poll.
class HookedKeys : public dos::TestBackend {
 public:
  std::function<void(int)> onReturn;
  std::function<void(long)> onPoll;
  std::string waitKey(int timeoutMs) override {
    std::string key = dos::TestBackend::waitKey(timeoutMs);
    if (key == "\r") ++returns_;
    if (key == "\r" && onReturn) onReturn(returns_);
    return key;
  }
  std::string pollKey() override {
    std::string key = dos::TestBackend::pollKey();
    if (onPoll) onPoll(polls());
    return key;
  }
  int returns() const { return returns_; }

 private:
  int returns_ = 0;
};

// A console on backend with its files in folder dir, the printer the host target
// printerTarget ("" = captured in printed), instant ticks and the clock frozen at
// 1986-03-14 10:20:30.
inline std::unique_ptr<dos::Console> hostedConsole(std::unique_ptr<dos::Backend> backend,
                                                   const std::string& dir,
                                                   const std::string& printerTarget,
                                                   std::string& printed) {
  dos::ConsoleOptions options;
  options.names.currentDir = dir;
  options.printerTarget = printerTarget;
  if (printerTarget.empty()) options.printerCapture = &printed;
  options.tickMs = 0;
  options.frozenClock = dos::parseClock("1986-03-14 10:20:30");
  return std::make_unique<dos::Console>(std::move(backend), std::move(options));
}

}  // namespace test_support
