// The files --import and --check read, as a stream; see input.h.
#include "katuva/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "host/io.h"
#include "katuva/error.h"
#include "katuva/options.h"

namespace katuva {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 18;  // bytes read at a time

}  // namespace

Input::Input(const std::string& path, const std::string& what)
    : name_(path == kStandardStream ? "standard input" : path), buffer_(new char[kChunk]) {
  if (path == kStandardStream) return;
  // O_NONBLOCK keeps the open of a pipe without a writer from hanging, so that fstat below gets to
  // refuse it; O_NOCTTY keeps a terminal from becoming the controlling one.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) throw Error(path + ": cannot be read (" + std::strerror(errno) + ")");
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw Error(path + ": not " + what);
  }
}

Input::~Input() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t Input::readRaw(char* buffer, std::size_t size) {
  // While fd_ is -1 the bytes come from std::cin's buffer and offset_ stays 0, as no position is
  // needed there.
  if (fd_ < 0) {
    const std::streamsize got = std::cin.rdbuf()->sgetn(buffer, static_cast<std::streamsize>(size));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  const ssize_t got = host::readSome(fd_, buffer, size);
  if (got < 0) throw Error(name_ + ": cannot be read (" + std::strerror(errno) + ")");
  // Counts what next() has given, so restHoldsCr can start after it: one full chunk leaves offset_
  // at 262144.
  offset_ += static_cast<std::uint64_t>(got);
  return static_cast<std::size_t>(got);
}

std::string_view Input::next() {
  return std::string_view(buffer_.get(), readRaw(buffer_.get(), kChunk));
}

// On standard input this overwrites buffer_, so a chunk got from next() before the call is no
// longer valid.
bool Input::restHoldsCr() {
  if (fd_ < 0) {
    // Standard input cannot be read twice: its rest goes to a private file first.
    spool_ = std::make_unique<host::TempFolder>();
    if (!spool_->make("katuva-input")) {
      throw Error(spool_->path() + ": cannot make a private folder (" + std::strerror(errno) + ")");
    }
    const std::string file = spool_->file("rest");
    const int out = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) throw Error(file + ": cannot be written (" + std::strerror(errno) + ")");
    // readRaw picks its source by fd_, so the new descriptor stays in `out` until standard input
    // is drained.
    for (std::size_t got; (got = readRaw(buffer_.get(), kChunk)) > 0;) {
      if (!host::writeAll(out, std::string_view(buffer_.get(), got))) {
        // Saved first, since close may change errno before the message is built.
        const int error = errno;
        ::close(out);
        throw Error(file + ": cannot be written (" + std::strerror(error) + ")");
      }
    }
    fd_ = out;
    offset_ = 0;
  }
  return host::findByte(fd_, static_cast<off_t>(offset_), '\r') >= 0;
}

}  // namespace katuva
