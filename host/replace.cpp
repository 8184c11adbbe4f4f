// Replacing a file whole; see replace.h.
#include "host/replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/cleanup.h"
#include "host/io.h"

namespace host {

void (*afterTempMade)() = nullptr;

namespace {

constexpr int kTempTries = 100;  // names tried for the temporary file

// Six letters or digits drawn at random, for a temporary file's name.
std::string randomLetters() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned long counter = 0;
    unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761u + ++counter +
                         static_cast<unsigned long>(std::time(nullptr));
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(seed >>= 5);
  }
  std::string text;
  for (unsigned char b : bytes) text += kLetters[b % (sizeof kLetters - 1)];
  return text;
}

// The mode the new file fd takes: the old file's permission bits (never its set-user-ID,
// set-group-ID or sticky bit) when fd has the old file's owner, else a new file's mode.
mode_t modeFor(int fd, bool exists, const struct stat& old) {
  if (!exists) return newFileMode();
  struct stat now {};
  if (::fstat(fd, &now) != 0 || now.st_uid != old.st_uid) return newFileMode();
  return old.st_mode & 0777;
}

}  // namespace

bool ReplacingFile::open(const std::string& path) {
  abandon();
  if (!place_.walk(path)) return false;
  target_ = place_.target();
  struct stat old {};
  const bool exists =
      ::fstatat(place_.folder(), place_.name().c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISLNK(old.st_mode);
  {
    EndingSignalsHeld held;
    for (int tries = 0; fd_ < 0 && tries < kTempTries; ++tries) {
      tempName_ = "." + place_.name() + "." + randomLetters();
      fd_ = ::openat(place_.folder(), tempName_.c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) return false;
    const std::string folder = folderOf(target_);
    temp_ = folder == "/" ? "/" + tempName_ : folder + "/" + tempName_;
    slot_ = rememberTemporary(temp_);
  }
  if (afterTempMade != nullptr) afterTempMade();
  if (exists && ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
    // not the owner's to give away: the file stays ours, as any new file would
  }
  if (::fchmod(fd_, modeFor(fd_, exists, old)) != 0) {
    // a mode that cannot be given stays the temporary file's own
  }
  return true;
}

ReplaceStep ReplacingFile::commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return ReplaceStep::Make;
  }
  if (::fsync(fd_) != 0 && errno != EINVAL) {
    const int err = errno;
    abandon();
    errno = err;
    return ReplaceStep::Sync;
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0 ||
      ::renameat(place_.folder(), tempName_.c_str(), place_.folder(), place_.name().c_str()) != 0) {
    const int err = errno;
    abandon();
    errno = err;
    return ReplaceStep::Rename;
  }
  forgetTemporary(slot_);
  slot_ = -1;
  temp_.clear();
  syncFolder();
  return ReplaceStep::None;
}

void ReplacingFile::syncFolder() const {
  const int fd = ::openat(place_.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void ReplacingFile::abandon() {
  const int err = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlinkat(place_.folder(), tempName_.c_str(), 0);
  forgetTemporary(slot_);
  slot_ = -1;
  temp_.clear();
  errno = err;
}

ReplaceStep replaceFile(const std::string& path, std::string_view content) {
  ReplacingFile file;
  if (!file.open(path)) return ReplaceStep::Make;
  if (!writeAll(file.fd(), content)) {
    const int err = errno;
    file.abandon();
    errno = err;
    return ReplaceStep::Write;
  }
  return file.commit();
}

}  // namespace host
