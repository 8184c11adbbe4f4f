// Replacing a file whole: the new content only at commit, the old file's mode kept, a link's
// target replaced, nothing left behind when abandoned; and the private temporary folder.
#include "host/replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/io.h"
#include "host/tempdir.h"
#include "tests/support/files.h"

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
