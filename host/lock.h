// Exclusive locks on files, so that two runs never work on one file at once (katuva's listing
// file from its read to its rename, KATUVC's work file for the run). The lock is flock's: it
// belongs to the lock's own descriptor, so closing or reopening the file elsewhere in the run
// does not let it go; it goes with the FileLock, or with the process.
//
// The file is opened as an output is (walked as OutputPath walks it), created empty when
// missing. A file replaced by a rename while a run waits is locked afresh: the lock held is
// always on the file the path names.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace host {

// What taking a lock came to.
enum class LockOutcome {
  Locked,  // the lock is held
  Busy,    // another run holds it (tryLock only)
  Failed,  // the file could not be opened or locked (errno set)
};

class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Locks path without waiting: Busy when another holds the lock.
  LockOutcome tryLock(const std::string& path);
  // Locks path, waiting while another holds the lock; waiting() is called once, when the
  // lock is first found held, before the wait. Never Busy.
  LockOutcome lock(const std::string& path, const std::function<void()>& waiting);
  // Lets the lock go. A file the lock made (it was missing) is removed when it is still at
  // its path and still empty: nothing was written to it. Idempotent.
  void release();
  bool held() const { return fd_ >= 0; }
  // The path locked ("" when none).
  const std::string& path() const { return path_; }

 private:
  LockOutcome take(const std::string& path, bool wait, const std::function<void()>* waiting);
  int fd_ = -1;        // the locked file's descriptor
  int slot_ = -1;      // the cleanup slot of a file the lock made
  bool made_ = false;  // the lock made the file
  dev_t device_ = 0;   // the locked file
  ino_t inode_ = 0;
  std::string path_;  // the path locked
};

}  // namespace host
