// Exclusive locks: a second lock on one file is refused or waits (saying so once), a file
// replaced while waited for is locked afresh, a file the lock made goes again when nothing
// was written to it, and another user's link in a shared folder is not followed.
#include "host/lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/other_user.h"

namespace host {
namespace {

using test_support::readBytes;
using test_support::TempDir;
using test_support::writeBytes;

ino_t inodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(FileLock, ASecondLockOnOneFileIsBusyUntilTheFirstGoes) {
  TempDir dir;
  writeBytes(dir / "WORK.TEM", "records");
  FileLock first, second;
  EXPECT_EQ(first.tryLock(dir / "WORK.TEM"), LockOutcome::Locked);
  EXPECT_EQ(second.tryLock(dir / "WORK.TEM"), LockOutcome::Busy);
  EXPECT_FALSE(second.held());
  first.release();
  EXPECT_EQ(second.tryLock(dir / "WORK.TEM"), LockOutcome::Locked);
  EXPECT_EQ(readBytes(dir / "WORK.TEM"), "records");
}

TEST(FileLock, AFileReplacedWhileWaitedForIsLockedAfreshAndTheWaitIsToldOnce) {
  TempDir dir;
  writeBytes(dir / "LIST.TEM", "old");
  FileLock holder;
  ASSERT_EQ(holder.tryLock(dir / "LIST.TEM"), LockOutcome::Locked);
  std::atomic<int> told{0};
  std::atomic<bool> locked{false};
  FileLock waiter;
  std::thread second(
      [&] { locked = waiter.lock(dir / "LIST.TEM", [&] { ++told; }) == LockOutcome::Locked; });
  while (told == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // the holder replaces the file by a rename, then lets its lock go
  writeBytes(dir / ".LIST.TEM.new", "new");
  ASSERT_EQ(std::rename((dir / ".LIST.TEM.new").c_str(), (dir / "LIST.TEM").c_str()), 0);
  holder.release();
  second.join();
  EXPECT_TRUE(locked);
  EXPECT_EQ(told, 1);
  // the lock held is on the new file: a third run finds it busy
  FileLock third;
  EXPECT_EQ(third.tryLock(dir / "LIST.TEM"), LockOutcome::Busy);
  EXPECT_EQ(readBytes(dir / "LIST.TEM"), "new");
}

TEST(FileLock, AFileTheLockMadeGoesAgainUnlessItWasWrittenOrReplaced) {
  TempDir dir;
  {
    FileLock lock;
    ASSERT_EQ(lock.tryLock(dir / "NEW.TEM"), LockOutcome::Locked);
    EXPECT_TRUE(dir.exists("NEW.TEM"));
  }
  EXPECT_FALSE(dir.exists("NEW.TEM"));  // made for the lock, never written
  {
    FileLock lock;
    ASSERT_EQ(lock.tryLock(dir / "NEW.TEM"), LockOutcome::Locked);
    writeBytes(dir / "NEW.TEM", "written");
  }
  EXPECT_EQ(readBytes(dir / "NEW.TEM"), "written");
  {
    // a file renamed into the made file's place stays
    FileLock lock;
    ASSERT_EQ(lock.tryLock(dir / "RENAMED.TEM"), LockOutcome::Locked);
    writeBytes(dir / "other", "");
    const ino_t renamed = inodeOf(dir / "other");
    ASSERT_EQ(std::rename((dir / "other").c_str(), (dir / "RENAMED.TEM").c_str()), 0);
    lock.release();
    EXPECT_EQ(inodeOf(dir / "RENAMED.TEM"), renamed);
  }
}

TEST(FileLock, OnlyARegularFileIsLocked) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  FileLock lock;
  EXPECT_EQ(lock.tryLock(dir / "fifo"), LockOutcome::Failed);
  EXPECT_EQ(lock.tryLock(dir / "missing/X"), LockOutcome::Failed);
  EXPECT_EQ(errno, ENOENT);
}

TEST(FileLock, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  SKIP_UNLESS_OTHER_USER(other);
  TempDir dir;
  writeBytes(dir / "secret.txt", "secret\n");
  ASSERT_EQ(::mkdir((dir / "S").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((dir / "S").c_str(), 01777), 0);
  ASSERT_EQ(::symlink((dir / "secret.txt").c_str(), (dir / "S/ramlist.tem").c_str()), 0);
  ASSERT_EQ(::lchown((dir / "S/ramlist.tem").c_str(), *other, static_cast<gid_t>(-1)), 0);
  FileLock lock;
  EXPECT_EQ(lock.tryLock(dir / "S/ramlist.tem"), LockOutcome::Failed);
  EXPECT_EQ(errno, EACCES);
}

}  // namespace
}  // namespace host
