// File fixtures of every test folder and of the fuzzing harnesses (no test framework, no
// console): a temporary folder removed at the end, whole-file reads and writes, files of a size
// or a time, sparse files.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The bytes of a host file ("" when it is missing).
inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes bytes as the whole of a host file.
inline void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes a file of size bytes ("x" repeated).
inline void writeSizedFile(const std::string& path, std::size_t size) {
  writeBytes(path, std::string(size, 'x'));
}

// Sets a file's modification time to a local date and time.
inline void setTime(const std::string& path, int year, int month, int day, int hour, int minute) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  const timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A sparse file of size bytes (all NUL, taking no room on the disk).
inline bool makeSparseFile(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::ftruncate(fd, size) == 0;
  ::close(fd);
  return ok;
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder under the system's temporary folder, removed with its contents at the end.
struct TempDir {
  std::filesystem::path path;  // empty when it could not be made
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "katuv_test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The host path of a file in the folder.
  std::string file(std::string_view name) const { return (path / name).string(); }
  std::string operator/(std::string_view name) const { return file(name); }
  // Whole-file access to the files of the folder ("" for a missing one).
  void write(std::string_view name, std::string_view bytes) const { writeBytes(file(name), bytes); }
  std::string read(std::string_view name) const { return readBytes(file(name)); }
  bool exists(std::string_view name) const { return std::filesystem::exists(file(name)); }
};

}  // namespace test_support
