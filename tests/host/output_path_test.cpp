// Where an output goes: another user's link in a shared (sticky, world-writable) folder is not
// followed, on the way or at the end, whatever the kernel's setting; every other link is; a
// link planted after the walk is not followed; the target is the path free of links.
#include "host/output_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/files.h"
#include "tests/support/other_user.h"

namespace host {
namespace {

using test_support::readBytes;
using test_support::TempDir;
using test_support::writeBytes;

// Writes text to path as an output is written; the errno of a failure, 0 when written.
int writeOutput(const std::string& path, const std::string& text) {
  const int fd = openOutputFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return errno;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written ? 0 : EIO;
}

// A folder of the given mode and owner with a link "OUT" of the given owner to victim.
void makeLinkIn(const std::string& folder, mode_t mode, uid_t folderOwner, uid_t linkOwner,
                const std::string& victim) {
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chown(folder.c_str(), folderOwner, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
  const std::string link = folder + "/OUT";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), linkOwner, static_cast<gid_t>(-1)), 0);
}

TEST(SharedFolders, AnotherUsersLinkIsFollowedOnlyOutsideASharedFolder) {
  SKIP_UNLESS_OTHER_USER(other);
  const uid_t me = ::geteuid();
  struct Case {
    const char* what;
    mode_t folderMode;
    bool folderIsOthers;
    bool linkIsOthers;
    bool followed;
  };
  const Case cases[] = {
      {"another's link, sticky world-writable folder", 01777, false, true, false},
      {"my own link, sticky world-writable folder", 01777, false, false, true},
      {"the folder owner's link, sticky world-writable folder", 01777, true, true, true},
      {"another's link, world-writable folder without the sticky bit", 0777, false, true, true},
      {"another's link, sticky folder not writable by all", 01775, false, true, true},
      {"another's link, private folder", 0700, false, true, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeBytes(dir / "secret.txt", "secret\n");
    makeLinkIn(dir / "S", c.folderMode, c.folderIsOthers ? *other : me,
               c.linkIsOthers ? *other : me, dir / "secret.txt");
    const int err = writeOutput(dir / "S/OUT", "report\r\n");
    if (c.followed) {
      EXPECT_EQ(err, 0) << c.what;
      EXPECT_EQ(readBytes(dir / "secret.txt"), "report\r\n") << c.what;
    } else {
      EXPECT_EQ(err, EACCES) << c.what;
      EXPECT_EQ(readBytes(dir / "secret.txt"), "secret\n") << c.what;
      EXPECT_EQ(refusalOf(dir / "S/OUT"),
                dir / "S/OUT" + " is a symbolic link of another user's in the shared folder " +
                    dir / "S" + " (sticky and writable by everyone), not followed");
    }
  }
}

TEST(SharedFolders, ALinkOnTheWayOrAtTheEndOfAChainIsCheckedToo) {
  SKIP_UNLESS_OTHER_USER(other);
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "victim").c_str(), 0700), 0);
  writeBytes(dir / "victim/REPORT.XRF", "mine\n");
  // another's link to a folder: an output through it is refused
  makeLinkIn(dir / "S", 01777, ::geteuid(), *other, dir / "victim");
  EXPECT_EQ(writeOutput(dir / "S/OUT/REPORT.XRF", "x"), EACCES);
  // my own link in a private folder leads to another's link in the shared folder
  ASSERT_EQ(::symlink((dir / "S/OUT").c_str(), (dir / "mine").c_str()), 0);
  EXPECT_EQ(writeOutput(dir / "mine/REPORT.XRF", "x"), EACCES);
  EXPECT_EQ(refusalOf(dir / "mine/REPORT.XRF").rfind(dir / "S/OUT is a symbolic link", 0), 0u);
  EXPECT_EQ(readBytes(dir / "victim/REPORT.XRF"), "mine\n");
}

TEST(SharedFolders, ALinkPlantedAfterTheWalkIsNotFollowed) {
  SKIP_UNLESS_OTHER_USER(other);
  TempDir dir;
  writeBytes(dir / "secret.txt", "secret\n");
  ASSERT_EQ(::mkdir((dir / "S").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((dir / "S").c_str(), 01777), 0);
  OutputPath place;
  ASSERT_TRUE(place.walk(dir / "S/NEW.TEM"));  // not there yet: a new file
  ASSERT_EQ(::symlink((dir / "secret.txt").c_str(), (dir / "S/NEW.TEM").c_str()), 0);
  ASSERT_EQ(::lchown((dir / "S/NEW.TEM").c_str(), *other, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(place.open(O_WRONLY | O_CREAT | O_TRUNC, 0666), -1);
  EXPECT_TRUE(errno == ELOOP || errno == EACCES) << errno;  // as the kernel refuses it
  EXPECT_EQ(writeOutput(dir / "S/NEW.TEM", "x"), EACCES);   // walked again: refused
  EXPECT_EQ(readBytes(dir / "secret.txt"), "secret\n");
}

TEST(OutputPath, TheTargetIsThePathFreeOfLinksAndDots) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("real", (dir / "folder").c_str()), 0);
  ASSERT_EQ(::symlink("real/FILE.TEM", (dir / "file").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "real/../real/ABS.TEM").c_str(), (dir / "abs").c_str()), 0);
  const std::string real = outputTarget(dir.path.string());  // the folder's own links resolved
  const struct {
    std::string path, target;
  } cases[] = {
      {dir / "folder/NEW.TEM", real + "/real/NEW.TEM"},
      {dir / "file", real + "/real/FILE.TEM"},
      {dir / "abs", real + "/real/ABS.TEM"},
      {dir / "real/./../folder//X", real + "/real/X"},
  };
  for (const auto& c : cases) EXPECT_EQ(outputTarget(c.path), c.target) << c.path;
  EXPECT_EQ(outputTarget(dir / "missing/X"), dir / "missing/X");  // a folder that is not there
}

TEST(OutputPath, DevicesAndTheLinksOfProcAreOpened) {
  for (const char* device : {"/dev/null", "/dev/stdout", "/dev/stderr"}) {
    const int fd = openOutputFile(device, O_WRONLY | O_APPEND);
    EXPECT_GE(fd, 0) << device << ": " << std::strerror(errno);
    if (fd >= 0) ::close(fd);
  }
}

TEST(OutputPath, MissingFoldersAndLoopsFailWithTheirErrors) {
  TempDir dir;
  writeBytes(dir / "file", "x");
  ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
  EXPECT_EQ(writeOutput(dir / "none/X", "x"), ENOENT);
  EXPECT_EQ(writeOutput(dir / "file/X", "x"), ENOTDIR);
  EXPECT_EQ(writeOutput(dir / "loop", "x"), ELOOP);
  EXPECT_EQ(refusalOf(dir / "loop"), "");
}

}  // namespace
}  // namespace host
