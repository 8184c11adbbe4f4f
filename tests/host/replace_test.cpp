// Replacing a file whole: the new content only at commit, the old file's mode kept, a link's
// target replaced, nothing left behind when abandoned; and the private temporary folder.
#include "host/replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/io.h"
#include "host/tempdir.h"
#include "tests/support/files.h"
#include "tests/support/other_user.h"

namespace host {
namespace {

using test_support::namesIn;
using test_support::readBytes;
using test_support::TempDir;
using test_support::writeBytes;

TEST(ReplacingFile, TheOldFileStaysUntilTheCommitAndKeepsItsMode) {
  TempDir dir;
  writeBytes(dir / "LIST.TEM", "old");
  ::chmod((dir / "LIST.TEM").c_str(), 0604);
  ReplacingFile file;
  ASSERT_TRUE(file.open(dir / "LIST.TEM"));
  ASSERT_TRUE(writeAll(file.fd(), "new"));
  EXPECT_EQ(readBytes(dir / "LIST.TEM"), "old");
  EXPECT_EQ(file.commit(), ReplaceStep::None);
  EXPECT_EQ(readBytes(dir / "LIST.TEM"), "new");
  struct stat info {};
  ASSERT_EQ(::stat((dir / "LIST.TEM").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{"LIST.TEM"});
}

TEST(ReplacingFile, AnAbandonedReplaceLeavesTheFileAndNoTemporaryFile) {
  TempDir dir;
  writeBytes(dir / "R.XRF", "old");
  {
    ReplacingFile file;
    ASSERT_TRUE(file.open(dir / "R.XRF"));
    ASSERT_TRUE(writeAll(file.fd(), "half"));
    EXPECT_EQ(namesIn(dir.path).size(), 2u);
  }
  EXPECT_EQ(readBytes(dir / "R.XRF"), "old");
  EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{"R.XRF"});
}

TEST(ReplacingFile, ALinkKeepsPointingAtItsReplacedTarget) {
  TempDir dir;
  writeBytes(dir / "real", "old");
  ASSERT_EQ(::symlink("real", (dir / "link").c_str()), 0);
  EXPECT_EQ(replaceFile(dir / "link", "new"), ReplaceStep::None);
  EXPECT_EQ(readBytes(dir / "real"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
}

TEST(ReplacingFile, NoSetUserIdSetGroupIdOrStickyBitIsKept) {
  TempDir dir;
  writeBytes(dir / "R.XRF", "old");
  ASSERT_EQ(::chmod((dir / "R.XRF").c_str(), 07755), 0);
  EXPECT_EQ(replaceFile(dir / "R.XRF", "new"), ReplaceStep::None);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "R.XRF").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST(ReplacingFile, AnotherUsersFileKeepsItsOwnerAndItsModeLessTheSpecialBits) {
  SKIP_UNLESS_OTHER_USER(other);
  TempDir dir;
  writeBytes(dir / "GALLOWS.XRF", "old");
  ASSERT_EQ(::chown((dir / "GALLOWS.XRF").c_str(), *other, test_support::otherGroup()), 0);
  ASSERT_EQ(::chmod((dir / "GALLOWS.XRF").c_str(), 06777), 0);
  EXPECT_EQ(replaceFile(dir / "GALLOWS.XRF", "new"), ReplaceStep::None);  // replaced by root
  struct stat info {};
  ASSERT_EQ(::stat((dir / "GALLOWS.XRF").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, *other);
  EXPECT_EQ(info.st_gid, test_support::otherGroup());
  EXPECT_EQ(info.st_mode & 07777, 0777u);
  EXPECT_EQ(readBytes(dir / "GALLOWS.XRF"), "new");
}

TEST(ReplacingFile, AFileThatCannotKeepItsOwnerTakesANewFilesMode) {
  SKIP_UNLESS_OTHER_USER(other);
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path.c_str(), 0777), 0);  // the other user may replace files in it
  writeBytes(dir / "R.XRF", "old");
  ASSERT_EQ(::chmod((dir / "R.XRF").c_str(), 06777), 0);  // root's
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::umask(022);
    if (::setgid(test_support::otherGroup()) != 0 || ::setuid(*other) != 0) ::_exit(2);
    ::_exit(replaceFile(dir / "R.XRF", "new") == ReplaceStep::None ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat info {};
  ASSERT_EQ(::stat((dir / "R.XRF").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, *other);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(ReplacingFile, AnotherUsersLinkInASharedFolderIsNotReplacedThrough) {
  SKIP_UNLESS_OTHER_USER(other);
  TempDir dir;
  writeBytes(dir / "secret.txt", "secret\n");
  ASSERT_EQ(::mkdir((dir / "S").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((dir / "S").c_str(), 01777), 0);
  ASSERT_EQ(::symlink((dir / "secret.txt").c_str(), (dir / "S/GALLOWS.XRF").c_str()), 0);
  ASSERT_EQ(::lchown((dir / "S/GALLOWS.XRF").c_str(), *other, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(replaceFile(dir / "S/GALLOWS.XRF", "new"), ReplaceStep::Make);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(readBytes(dir / "secret.txt"), "secret\n");
  EXPECT_EQ(namesIn(dir / "S"), std::vector<std::string>{"GALLOWS.XRF"});
}

TEST(ReplacingFile, AFolderThatCannotTakeTheFileFailsAtTheMake) {
  TempDir dir;
  EXPECT_EQ(replaceFile(dir / "missing/LIST.TEM", "new"), ReplaceStep::Make);
  EXPECT_EQ(errno, ENOENT);
}

TEST(TempFolder, APrivateFolderRemovedWithItsFiles) {
  std::string made;
  {
    TempFolder folder;
    ASSERT_TRUE(folder.make("katuv-test"));
    made = folder.path();
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    writeBytes(folder.file("disk.img"), "raw");
    writeBytes(made + "/unregistered", "x");
  }
  EXPECT_FALSE(std::filesystem::exists(made));
}

}  // namespace
}  // namespace host
