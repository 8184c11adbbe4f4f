// Exclusive locks on files; see lock.h.
#include "host/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/cleanup.h"
#include "host/output_path.h"

namespace host {

namespace {

constexpr int kTries = 100;  // times a file replaced or removed meanwhile is locked afresh

// Opens the file of place to lock it: made when missing (made says so), else opened as it is,
// to read or, when it may not be read, to write. Without waiting, so a named pipe does not
// hold the run.
int openToLock(const OutputPath& place, bool& made) {
  made = false;
  EndingSignalsHeld held;  // a file made here is registered before any signal can come
  int fd = place.open(O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK, 0666);
  if (fd >= 0) {
    made = true;
    return fd;
  }
  if (errno != EEXIST) return -1;
  fd = place.open(O_RDONLY | O_NONBLOCK, 0);
  if (fd < 0 && errno == EACCES) fd = place.open(O_WRONLY | O_NONBLOCK, 0);
  return fd;
}

// Takes flock's exclusive lock on fd, waiting when wait. 0 when held, else errno (EWOULDBLOCK:
// another holds it).
int flockFd(int fd, bool wait) {
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// True when the file at place is still the one open as fd.
bool stillThere(const OutputPath& place, const struct stat& locked) {
  struct stat now {};
  return ::fstatat(place.folder(), place.name().c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         now.st_dev == locked.st_dev && now.st_ino == locked.st_ino;
}

}  // namespace

LockOutcome FileLock::tryLock(const std::string& path) {
  return take(path, false, nullptr);
}

LockOutcome FileLock::lock(const std::string& path, const std::function<void()>& waiting) {
  return take(path, true, &waiting);
}

LockOutcome FileLock::take(const std::string& path, bool wait,
                           const std::function<void()>* waiting) {
  release();
  bool told = false;
  for (int tries = 0; tries < kTries; ++tries) {
    OutputPath place;
    if (!place.walk(path)) return LockOutcome::Failed;
    bool made = false;
    const int fd = openToLock(place, made);
    if (fd < 0 && errno == ENOENT) continue;  // removed between the two opens
    if (fd < 0) return LockOutcome::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      errno = EINVAL;
      return LockOutcome::Failed;
    }
    fd_ = fd;
    made_ = made;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    path_ = place.target();
    if (made) slot_ = rememberEmptyFile(path_, device_, inode_);
    int err = flockFd(fd, false);
    if (err == EWOULDBLOCK && !wait) {
      release();
      return LockOutcome::Busy;
    }
    if (err == EWOULDBLOCK) {
      if (!told && waiting != nullptr && *waiting) (*waiting)();
      told = true;
      err = flockFd(fd, true);
    }
    if (err != 0) {
      release();
      errno = err;
      return LockOutcome::Failed;
    }
    if (stillThere(place, info)) return LockOutcome::Locked;
    release();  // replaced or removed while it was waited for: the new file is locked
  }
  errno = EAGAIN;
  return LockOutcome::Failed;
}

void FileLock::release() {
  if (fd_ < 0) return;
  const int err = errno;
  forgetTemporary(slot_);
  slot_ = -1;
  if (made_) {
    struct stat now {};
    if (::lstat(path_.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_size == 0 &&
        now.st_dev == device_ && now.st_ino == inode_) {
      ::unlink(path_.c_str());
    }
  }
  ::close(fd_);  // the lock goes with its descriptor
  fd_ = -1;
  made_ = false;
  path_.clear();
  errno = err;
}

}  // namespace host
