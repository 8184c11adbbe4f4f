// The listing file: the new whole file is written beside the old one and renamed over it, so a
// failed write leaves the old file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "katuva/katuva.h"

namespace katuva {

namespace {

// The folder part of a path ("." when it has none).
std::string folderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path ends up at: a link's target when the listing file is a link.
std::string resolvedPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string full = real;
  std::free(real);
  return full;
}

// Who owns a file and who may use it, kept when the file is replaced.
struct Keeping {
  mode_t mode = 0666;  // permission bits
  uid_t owner = -1;    // -1: leave as made
  gid_t group = -1;    // -1: leave as made
};

// The whole content of an existing file and its keeping; false when it does not exist.
bool readWhole(const std::string& path, std::string& content, Keeping& keeping) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw Error(path + ": cannot be read (" + std::strerror(errno) + ")");
  }
  struct stat info {};
  if (fstat(fd, &info) == 0) keeping = Keeping{info.st_mode & 07777, info.st_uid, info.st_gid};
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      throw Error(path + ": cannot be read (" + std::strerror(errno) + ")");
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return true;
}

// Writes all of `text` to `fd`; false (errno set) when the disk refuses part of it.
bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The mode a newly made file gets: 0666 less the user's mask.
mode_t newFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Makes the temporary file beside `path`, writes, syncs and renames it over `path`.
void replaceFile(const std::string& path, const std::string& content, const Keeping& keeping) {
  std::string temp = folderOf(path) + "/.katuva-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) throw Error(path + ": cannot be written (" + std::strerror(errno) + ")");
  if (fchown(fd, keeping.owner, keeping.group) != 0) {
    // not the owner's to give away: the file stays ours, as any new file would
  }
  bool ok = writeAll(fd, content) && fchmod(fd, keeping.mode) == 0 && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    throw Error(path + ": cannot be written (" + std::strerror(saved) + "); left as it was");
  }
}

// Flushes the folder so that the rename itself is on the disk.
void syncFolder(const std::string& path) {
  int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::string appendedContent(const std::string& old, const std::string& added) {
  std::string text = old;
  while (!text.empty() && text.back() == '\x1a') text.pop_back();
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
  return text + added;
}

void appendToFile(const std::string& path, const std::string& added) {
  std::string target = resolvedPath(path);
  std::string old;
  Keeping keeping;
  keeping.mode = newFileMode();
  readWhole(target, old, keeping);
  replaceFile(target, appendedContent(old, added), keeping);
  syncFolder(target);
}

}  // namespace katuva
