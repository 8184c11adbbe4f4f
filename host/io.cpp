// Host file reads and writes; see io.h.
#include "host/io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

constexpr std::size_t kChunk = 1 << 16;   // bytes read at a time
constexpr std::size_t kSmallRead = 4096;  // a read into a buffer of its own

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ssize_t readSome(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool readRest(int fd, std::string& out) {
  for (;;) {
    // Straight into the room out already has (a caller that knows the size reserves it), so
    // that the bytes are copied once and no buffer of their size is touched besides.
    const std::size_t at = out.size();
    const std::size_t room = out.capacity() - at;
    if (room >= kSmallRead) {
      out.resize(out.capacity());
      const ssize_t n = readSome(fd, out.data() + at, room);
      out.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
      if (n <= 0) return n == 0;
      continue;
    }
    // Little room left, often none at the end of a file of the size reserved: a small read
    // tells whether more comes before the string grows.
    char buffer[kSmallRead];
    const ssize_t n = readSome(fd, buffer, sizeof buffer);
    if (n <= 0) return n == 0;
    out.reserve(at + std::max<std::size_t>(at, kChunk));
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

WholeFile readWholeFile(const std::string& path) {
  WholeFile file;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    file.error = errno;
    file.outcome = errno == ENOENT  ? ReadOutcome::Missing
                   : errno == ENXIO ? ReadOutcome::NotRegular
                                    : ReadOutcome::Failed;
    return file;
  }
  if (::fstat(fd, &file.info) != 0 || !S_ISREG(file.info.st_mode)) {
    ::close(fd);
    file.outcome = ReadOutcome::NotRegular;
    return file;
  }
  file.bytes.reserve(static_cast<std::size_t>(file.info.st_size));
  if (!readRest(fd, file.bytes)) {
    file.error = errno;
    ::close(fd);
    file.bytes.clear();
    return file;
  }
  ::close(fd);
  file.outcome = ReadOutcome::Read;
  return file;
}

std::string bytesAt(const std::string& path, std::size_t count, off_t at) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return "";
  std::string data(count, '\0');
  const ssize_t got = ::pread(fd, data.data(), count, at);
  ::close(fd);
  data.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return data;
}

off_t findByte(int fd, off_t from, char c) {
  std::string chunk(kChunk, '\0');
  for (off_t at = from;;) {
    const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), at);
    if (n <= 0) return -1;
    const void* found = std::memchr(chunk.data(), c, static_cast<std::size_t>(n));
    if (found != nullptr) return at + (static_cast<const char*>(found) - chunk.data());
    at += n;
  }
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void syncFolderOf(const std::string& path) {
  const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

LocalTime localTimeOf(std::time_t when) {
  struct tm local {};
  localtime_r(&when, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min};
}

}  // namespace host
