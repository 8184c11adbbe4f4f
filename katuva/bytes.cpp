// The bytes of an image; see bytes.h.
#include "katuva/bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "katuva/error.h"

namespace katuva {

std::string MemorySource::read(std::uint64_t at, std::size_t count) const {
  if (at >= bytes_.size()) return "";
  return std::string(bytes_.substr(static_cast<std::size_t>(at), count));
}

FileSource::FileSource(const std::string& path, const std::string& source, std::uint64_t offset,
                       std::uint64_t length)
    : source_(source), offset_(offset) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) throw Error(source + ": cannot be read (" + std::strerror(errno) + ")");
  struct stat info {};
  std::uint64_t total = 0;
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    total = static_cast<std::uint64_t>(info.st_size);
  } else {
    const off_t end = ::lseek(fd_, 0, SEEK_END);  // a block device tells its size so
    total = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }
  size_ = total > offset ? total - offset : 0;
  if (length != 0) size_ = std::min(size_, length);
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::string FileSource::read(std::uint64_t at, std::size_t count) const {
  if (at >= size_) return "";
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - at));
  std::string data(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n =
        ::pread(fd_, data.data() + got, count - got, static_cast<off_t>(offset_ + at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error(source_ + ": cannot be read (" + std::strerror(errno) + ")");
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  data.resize(got);
  return data;
}

}  // namespace katuva
