// Files taken out of archives or converted, written bounded and sparse; see extracted.h.
#include "katuva/kinds/extracted.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/io.h"
#include "host/tempdir.h"
#include "katuva/error.h"
#include "katuva/kinds.h"

namespace katuva {

namespace {

constexpr std::size_t kBlock = 4096;                            // the unit of a hole
constexpr std::uint64_t kRoomMargin = std::uint64_t{64} << 20;  // left free on the disk

// `text` with every `from` replaced by `to`.
std::string renamed(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A size in bytes for a person: "3.2 GB", "740 MB", "12 KB".
std::string roughSize(std::uint64_t bytes) {
  const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 || value >= 10 ? "%.0f %s" : "%.1f %s", value,
                units[unit]);
  return text;
}

}  // namespace

BoundedFile::BoundedFile(const std::string& path, const std::string& shown, std::uint64_t limit,
                         std::string beyond)
    : path_(path), shown_(shown), limit_(limit), beyond_(std::move(beyond)) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    throw Error(shown + ": cannot make a temporary file in " + host::systemTempFolder() + " (" +
                std::strerror(errno) + ")");
  }
}

BoundedFile::~BoundedFile() {
  if (fd_ >= 0) ::close(fd_);
}

void BoundedFile::write(std::string_view bytes) {
  if (bytes.size() > limit_ - size_) {
    throw Error(
        shown_ + ": holds more than " + roughSize(limit_) + ", " + beyond_ + "; left unread",
        ErrorKind::Damaged);
  }
  while (!bytes.empty()) {
    // a block is a hole when all of it is zero and it starts on a block boundary
    const std::size_t inBlock = kBlock - static_cast<std::size_t>(size_ % kBlock);
    const std::size_t piece = std::min(bytes.size(), inBlock);
    const std::string_view part = bytes.substr(0, piece);
    bool zero = piece == kBlock && part.find_first_not_of('\0') == std::string_view::npos;
    if (zero) {
      if (::lseek(fd_, static_cast<off_t>(piece), SEEK_CUR) < 0) zero = false;
    }
    if (!zero && !host::writeAll(fd_, part)) {
      const int err = errno;
      throw Error(shown_ + ": no room for it in " + host::systemTempFolder() + " (" +
                  std::strerror(err) + ")");
    }
    size_ += piece;
    bytes.remove_prefix(piece);
  }
}

void BoundedFile::finish() {
  if (fd_ < 0) return;
  const bool sized = ::ftruncate(fd_, static_cast<off_t>(size_)) == 0;
  const int err = errno;
  ::close(fd_);
  fd_ = -1;
  if (!sized) {
    throw Error(shown_ + ": cannot be written to " + host::systemTempFolder() + " (" +
                std::strerror(err) + ")");
  }
}

void checkRoomFor(std::uint64_t bytes, const std::string& shown) {
  struct statvfs room {};
  if (::statvfs(host::systemTempFolder().c_str(), &room) != 0) return;
  const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
  if (free < kRoomMargin || bytes > free - kRoomMargin) {
    throw Error(shown + ": needs " + roughSize(bytes) + " in " + host::systemTempFolder() +
                ", which has " + roughSize(free) + " free (TMPDIR sets another folder)");
  }
}

std::vector<Disk> readExtracted(const std::string& path, const std::string& shown,
                                const Options& options) {
  Options inner = options;
  ++inner.archiveDepth;
  std::vector<Disk> disks;
  try {
    disks = readSource(path, inner);
  } catch (const Error& error) {
    Error named(renamed(error.what(), path, shown), error.kind);
    named.tool = error.tool;
    named.package = error.package;
    throw named;
  }
  for (Disk& disk : disks) {
    disk.source = renamed(disk.source, path, shown);
    for (std::string& warning : disk.warnings) warning = renamed(warning, path, shown);
    for (std::string& note : disk.notes) note = renamed(note, path, shown);
  }
  return disks;
}

std::string tempNameFor(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  std::string ext;
  if (dot != std::string::npos && dot > 0) {
    for (char c : base.substr(dot + 1)) {
      if (std::isalnum(static_cast<unsigned char>(c)) && ext.size() < 8) ext += c;
    }
  }
  return ext.empty() ? "member" : "member." + ext;
}

}  // namespace katuva
