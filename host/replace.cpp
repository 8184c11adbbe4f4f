// Replacing a file whole; see replace.h.
#include "host/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/cleanup.h"
#include "host/io.h"

namespace host {

void (*afterTempMade)() = nullptr;

namespace {

// The temporary file's pattern beside target: ".NAME.XXXXXX" in the target's folder.
std::string tempPattern(const std::string& target) {
  const std::size_t slash = target.find_last_of('/');
  if (slash == std::string::npos) return "." + target + ".XXXXXX";
  return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
}

}  // namespace

bool ReplacingFile::open(const std::string& path) {
  abandon();
  target_ = outputTarget(path);
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  const mode_t mode = exists ? old.st_mode & 07777 : newFileMode();
  std::string temp = tempPattern(target_);
  {
    EndingSignalsHeld held;
    fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    slot_ = rememberTemporary(temp);
  }
  temp_ = temp;
  if (afterTempMade != nullptr) afterTempMade();
  if (exists && ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
    // not the owner's to give away: the file stays ours, as any new file would
  }
  if (::fchmod(fd_, mode) != 0) {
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
  if (closed != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    abandon();
    errno = err;
    return ReplaceStep::Rename;
  }
  forgetTemporary(slot_);
  slot_ = -1;
  temp_.clear();
  syncFolderOf(target_);
  return ReplaceStep::None;
}

void ReplacingFile::abandon() {
  const int err = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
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
