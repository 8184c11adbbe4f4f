// Test fixtures shared across the test folders: a temporary folder, whole-file reads and writes,
// a scripted keyboard with hooks, and a console whose files and printer are real host ones.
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

// The peak resident memory, in KB, of a child process that runs body and exits with its
// result (-1 when the child could not be made or did not exit).
inline long peakMemoryKbOf(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) ::_exit(body());
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
  return usage.ru_maxrss;
}

// A sparse file of size bytes (all NUL, taking no room on the disk).
inline bool makeSparseFile(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::ftruncate(fd, size) == 0;
  ::close(fd);
  return ok;
}

}  // namespace test_support
