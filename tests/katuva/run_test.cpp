// Whole katuva runs over folders and FAT images made in a temporary folder.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "katuva/cli.h"
#include "katuva/listing.h"
#include "katuva/names.h"
#include "katuva/options.h"
#include "tests/katuva/analyser_rules.h"
#include "tests/katuva/katuva_support.h"

namespace {

namespace fs = std::filesystem;
using katuva_test::haveFatTools;
using katuva_test::readBytes;
using katuva_test::Result;
using katuva_test::runKatuva;
using katuva_test::setTime;
using katuva_test::shell;
using katuva_test::TempDir;
using katuva_test::writeSizedFile;

// A folder standing for a disk: three visible entries, a hidden file, a file in a subfolder.
fs::path makeDiskFolder(const fs::path& under) {
  fs::path disk = under / "disk one";
  fs::create_directory(disk);
  writeSizedFile(disk / "Long name.txt", 300);
  setTime(disk / "Long name.txt", 1986, 3, 14, 10, 20);
  writeSizedFile(disk / "a.txt", 10);
  setTime(disk / "a.txt", 1999, 12, 31, 23, 59);
  writeSizedFile(disk / ".hidden", 5);
  setTime(disk / ".hidden", 1995, 6, 7, 8, 9);
  fs::create_directory(disk / "sub");
  writeSizedFile(disk / "sub" / "inner.bin", 1000);
  setTime(disk / "sub" / "inner.bin", 1996, 10, 11, 12, 13);
  setTime(disk / "sub", 2001, 2, 3, 4, 5);
  return disk;
}

// Every entry: the top folder's in host name order (the hidden one first), then SUB's.
const std::string kFolderListing =
    "\r\n"
    " Volume in drive A is DISK ONE\r\n"
    " Directory of  A:\\\r\n"
    "\r\n"
    "HIDDEN~1            5  06-07-95  08:09a\r\n"
    "LONGNA~1 TXT      300  03-14-86  10:20a\r\n"
    "A        TXT       10  12-31-99  11:59p\r\n"
    "SUB          <DIR>     02-03-01  04:05a\r\n"
    "INNER    BIN     1000  10-11-96  12:13p\r\n"
    "        5 File(s)          361181 bytes free\r\n";  // 362496 - 300 - 10 - 5 - 1000

// What a plain DIR shows (--dir): the top folder without the hidden name; the same free bytes.
const std::string kPlainDirListing =
    "\r\n"
    " Volume in drive A is DISK ONE\r\n"
    " Directory of  A:\\\r\n"
    "\r\n"
    "LONGNA~1 TXT      300  03-14-86  10:20a\r\n"
    "A        TXT       10  12-31-99  11:59p\r\n"
    "SUB          <DIR>     02-03-01  04:05a\r\n"
    "        3 File(s)          361181 bytes free\r\n";

TEST(Run, FolderAsA360KFloppy) {
  TempDir tmp;
  fs::path disk = makeDiskFolder(tmp.path);
  fs::path out = tmp.path / "LIST.TEM";
  Result result = runKatuva({"-o", out.string(), "--disk-size", "362496", disk.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readBytes(out), kFolderListing);
  fs::remove(out);
  result = runKatuva({"-o", out.string(), "--dir", "--disk-size", "362496", disk.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readBytes(out), kPlainDirListing);
}

TEST(Run, WithoutADiskSizeAFolderIsTheSmallestFloppyThatHoldsIt) {
  struct {
    std::size_t used;
    std::uint64_t freeBytes;
    const char* floppy;  // in the note; empty for a disk above 2.88 MB
  } cases[] = {{0, 362496, "360 KB"},        {362496, 0, "360 KB"},
               {362497, 367615, "720 KB"},   {730113, 483839, "1.2 MB"},
               {1213953, 243711, "1.44 MB"}, {1457665, 1457663, "2.88 MB"},
               {2915328, 0, "2.88 MB"},      {2915329, 0, ""}};
  for (const auto& c : cases) {
    TempDir tmp;
    fs::path disk = tmp.path / "disk";
    fs::create_directory(disk);
    fs::create_directory(disk / "sub");
    writeSizedFile(disk / "sub" / "data", c.used);  // bytes in a subfolder count too
    fs::path out = tmp.path / "out.tem";
    Result result = runKatuva({"-o", out.string(), disk.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string summary = std::string(8, ' ') + "2 File(s)";  // SUB and SUB\DATA
    std::string freeText = std::to_string(c.freeBytes);
    summary += std::string(27 - 3 - 9 - freeText.size() + 1, ' ') + freeText + " bytes free\r\n";
    std::string text = readBytes(out);
    EXPECT_EQ(text.substr(text.size() - summary.size()), summary) << c.used;
    std::string note =
        *c.floppy ? "katuva: " + disk.string() + ": " + std::to_string(c.used) +
                        " bytes in files; listed as a " + c.floppy + " floppy ("
                  : "katuva: " + disk.string() + ": " + std::to_string(c.used) +
                        " bytes in files, more than a 2.88 MB floppy holds; listed as full, 0 "
                        "bytes free (--disk-size sets the disk's size)\n";
    EXPECT_EQ(result.err.rfind(note, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

TEST(Run, DefaultFileInTheCurrentFolderAndDisksInTheOrderGiven) {
  TempDir tmp;
  fs::path disk = makeDiskFolder(tmp.path);
  fs::create_directory(tmp.path / "empty");
  fs::path old = fs::current_path();
  fs::current_path(tmp.path);
  Result result = runKatuva({"--disk-size=362496", "disk one", "empty", "disk one"});
  fs::current_path(old);
  ASSERT_EQ(result.status, 0) << result.err;
  std::string emptyListing = "\r\n Volume in drive A is EMPTY\r\n Directory of  A:\\\r\n\r\n" +
                             std::string(8, ' ') + "0 File(s)" + std::string(10, ' ') +
                             "362496 bytes free\r\n";
  // The second listing of the same folder gets a label of its own.
  std::string again = kFolderListing;
  again.replace(again.find("DISK ONE"), 8, "DISK ONE~2");
  EXPECT_EQ(readBytes(tmp.path / "LIST.TEM"), kFolderListing + emptyListing + again);
  EXPECT_EQ(result.err,
            "katuva: warning: disk one: the label DISK ONE is used by an earlier disk of the "
            "listing file; written as DISK ONE~2\n"
            "katuva: 3 sources read, 3 disks written, 16 records, 0 left out, 1 warning\n");
}

TEST(Run, AppendsAfterTheOldListingAndDropsItsEndOfFileMark) {
  const char* olds[] = {"OLD      TXT       10  01-01-90  12:00a\r\n",
                        "OLD      TXT       10  01-01-90  12:00a\r\n\x1a",
                        "OLD      TXT       10  01-01-90  12:00a"};
  for (const char* oldText : olds) {
    TempDir tmp;
    fs::path disk = makeDiskFolder(tmp.path);
    fs::path out = tmp.path / "LIST.TEM";
    std::ofstream(out, std::ios::binary) << oldText;
    ASSERT_EQ(runKatuva({"-o", out.string(), "--disk-size", "362496", disk.string()}).status, 0);
    EXPECT_EQ(readBytes(out), "OLD      TXT       10  01-01-90  12:00a\r\n" + kFolderListing);
  }
}

TEST(Run, KeepsThePermissionsOfTheListingFile) {
  TempDir tmp;
  fs::path disk = makeDiskFolder(tmp.path);
  fs::path out = tmp.path / "LIST.TEM";
  writeSizedFile(out, 0);
  chmod(out.c_str(), 0604);
  ASSERT_EQ(runKatuva({"-o", out.string(), disk.string()}).status, 0);
  struct stat info {};
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  for (const auto& item : fs::directory_iterator(tmp.path)) {
    EXPECT_NE(item.path().filename().string().rfind(".", 0), 0u) << item.path();
  }
}

TEST(Run, ABadSourceLeavesTheFileAsItWas) {
  TempDir tmp;
  fs::path disk = makeDiskFolder(tmp.path);
  writeSizedFile(tmp.path / "notes.txt", 2000);
  writeSizedFile(tmp.path / "zero.img", 0);
  mkfifo((tmp.path / "pipe").c_str(), 0600);
  fs::path out = tmp.path / "LIST.TEM";
  const std::string bad[] = {(tmp.path / "missing").string(), (tmp.path / "notes.txt").string(),
                             (tmp.path / "zero.img").string(), (tmp.path / "pipe").string()};
  for (const std::string& source : bad) {
    std::ofstream(out, std::ios::binary) << "KEEP     TXT       10  01-01-90  12:00a\r\n";
    Result result = runKatuva({"-o", out.string(), disk.string(), source});
    EXPECT_EQ(result.status, 1) << source;
    EXPECT_EQ(result.err.rfind("katuva: " + source + ": ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_EQ(readBytes(out), "KEEP     TXT       10  01-01-90  12:00a\r\n") << source;
  }
  EXPECT_NE(runKatuva({"-o", out.string(), (tmp.path / "missing").string()})
                .err.find("no such file or folder"),
            std::string::npos);
}

TEST(Run, AMissingListingFolderIsAnError) {
  TempDir tmp;
  fs::path disk = makeDiskFolder(tmp.path);
  Result result = runKatuva({"-o", (tmp.path / "nowhere" / "LIST.TEM").string(), disk.string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot be written"), std::string::npos) << result.err;
}

TEST(Run, AFullDiskLeavesTheFileAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  TempDir tmp;
  fs::path small = tmp.path / "small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "no tmpfs";
  fs::path out = small / "LIST.TEM";
  std::string old;
  while (old.size() < 9000) old += "OLD      TXT       10  01-01-90  12:00a\r\n";
  std::ofstream(out, std::ios::binary) << old;
  fs::path disk = tmp.path / "many";
  fs::create_directory(disk);
  for (int i = 0; i < 40; ++i) writeSizedFile(disk / ("file" + std::to_string(i)), 1);
  Result result = runKatuva({"-o", out.string(), disk.string()});
  std::string after = readBytes(out);
  std::size_t leftovers = 0;
  for (const auto& item : fs::directory_iterator(small)) leftovers += item.path() != out;
  umount(small.c_str());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("left as it was"), std::string::npos) << result.err;
  EXPECT_EQ(after, old);
  EXPECT_EQ(leftovers, 0u);
}

TEST(Run, FatImageWithLabelHiddenFileAndFolder) {
  if (!haveFatTools()) GTEST_SKIP() << "mkfs.fat or mcopy missing";
  TempDir tmp;
  fs::path image = tmp.path / "floppy.img";
  writeSizedFile(tmp.path / "hello.txt", 6);
  setTime(tmp.path / "hello.txt", 1990, 5, 6, 7, 8);
  writeSizedFile(tmp.path / "Long File Name.data", 5000);
  setTime(tmp.path / "Long File Name.data", 2024, 3, 5, 15, 45);
  writeSizedFile(tmp.path / "secret.sys", 100);
  std::string i = " -i '" + image.string() + "' ";
  shell("mkfs.fat -C -n 'FLOPPY 1' '" + image.string() + "' 360");
  shell("cd '" + tmp.path.string() + "' && mcopy -m" + i +
        "hello.txt 'Long File Name.data' secret.sys ::/");
  shell("mattrib" + i + "+h ::/SECRET.SYS");
  shell("mmd" + i + "::/DOCS");
  fs::path out = tmp.path / "LIST.TEM";
  for (bool plain : {false, true}) {
    fs::remove(out);
    std::vector<std::string> args = {"-o", out.string(), image.string()};
    if (plain) args.push_back("--dir");
    Result result = runKatuva(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::istringstream lines(readBytes(out));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), plain ? 8u : 9u);
    EXPECT_EQ(got[1], " Volume in drive A is FLOPPY 1\r");
    EXPECT_EQ(got[2], " Directory of  A:\\\r");
    EXPECT_EQ(got[4], "HELLO    TXT        6  05-06-90  07:08a\r");
    EXPECT_EQ(got[5], "LONGFI~1 DAT     5000  03-05-24  03:45p\r");
    // the hidden file in its place on the disk, left out by a plain DIR
    if (!plain) {
      EXPECT_EQ(got[6], "SECRET   SYS      100  " + got[6].substr(23)) << got[6];
    }
    EXPECT_EQ(got[plain ? 6 : 7].substr(0, 23), "DOCS         <DIR>     ");
    // 720 sectors less boot, two FATs of 2 and a root folder of 7 leave 354 clusters of 1024
    // bytes: 362496 free when empty. HELLO (1 cluster), LONGFI~1 (5000 bytes, 5), the hidden
    // SECRET (1) and DOCS (1) take 8 clusters, so 354304 remain, with --dir too.
    EXPECT_EQ(got.back(), std::string(plain ? "        3" : "        4") +
                              " File(s)          354304 bytes free\r");
  }
}

TEST(Run, ImageWithoutLabel) {
  if (!haveFatTools()) GTEST_SKIP() << "mkfs.fat or mcopy missing";
  TempDir tmp;
  fs::path image = tmp.path / "blank.ima";
  shell("mkfs.fat -C '" + image.string() + "' 1440");
  fs::path out = tmp.path / "LIST.TEM";
  ASSERT_EQ(runKatuva({"-o", out.string(), image.string()}).status, 0);
  EXPECT_EQ(readBytes(out), "\r\n Volume in drive A has no label\r\n Directory of  A:\\\r\n\r\n" +
                                std::string(8, ' ') + "0 File(s)" + std::string(9, ' ') +
                                "1457664 bytes free\r\n");
}

TEST(Run, CommandLine) {
  Result help = runKatuva({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: katuva [-k] [--replace] [-s N] [-o FILE] [--disk-size BYTES] "
                           "[--dir]\n",
                           0),
            0u);
  Result version = runKatuva({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("katuva ") + SUITE_VERSION + "\n");
  const std::vector<std::string> wrong[] = {
      {}, {"--disk-size", "1.44M", "x"}, {"-o"}, {"--bogus", "x"}};
  for (const auto& args : wrong) {
    Result result = runKatuva(args);
    EXPECT_EQ(result.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(result.err.find("\nTry 'katuva --help' for more information.\n"), std::string::npos)
        << result.err;
  }
}

TEST(Run, ParsesOptionForms) {
  katuva::Options options = katuva::parseArguments({"-oOUT", "--disk-size=5", "--", "-odd"});
  EXPECT_EQ(options.outFile, "OUT");
  EXPECT_EQ(options.diskSize, 5u);
  EXPECT_EQ(options.sources, std::vector<std::string>{"-odd"});
  options = katuva::parseArguments({"a", "--output", "B", "c"});
  EXPECT_EQ(options.outFile, "B");
  EXPECT_EQ(options.sources, (std::vector<std::string>{"a", "c"}));
}

TEST(Run, AListingThatPassesAnAnalysersCapacityIsSaidToWhereItStops) {
  TempDir tmp;
  // 70 disks of 12 entries already in the file: 14 records and 17 lines each, 980 records.
  std::string old;
  for (int d = 1; d <= 70; ++d) {
    old += "\r\n Volume in drive A is OLD" + std::to_string(d) + "\r\n Directory of  A:\\\r\n\r\n";
    for (int e = 0; e < 12; ++e) old += "README   TXT        6  05-06-90  07:08a\r\n";
    old += "       12 File(s)          354304 bytes free\r\n";
  }
  const fs::path out = tmp.path / "LIST.TEM";
  std::ofstream(out, std::ios::binary) << old;
  fs::path many = tmp.path / "many";
  fs::create_directory(many);
  for (int i = 0; i < 20; ++i) writeSizedFile(many / ("f" + std::to_string(i + 10)), 1);
  // Disk 71 starts at line 1191: its header is record 981, its entries from line 1195 records
  // 982 on; KATUVB holds 999, so the 19th entry, line 1213, is where it stops.
  Result result = runKatuva({"-o", out.string(), "--disk-size", "1000", many.string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "katuva: warning: " + out.string() +
                            ": line 1213, disk 71 (MANY): KATUVB stops in this disk: it holds at "
                            "most 999 records; this line, the rest of the disk and every disk "
                            "after it are not read\n");
  // the same to standard output, where the listing alone is counted: no stop
  EXPECT_EQ(runKatuva({"-o", "-", "--disk-size", "1000", many.string()}).err, "");
}

}  // namespace
