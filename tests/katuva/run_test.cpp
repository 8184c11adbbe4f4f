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

#include "katuva/katuva.h"
#include "tests/katuva/analyser_rules.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder, removed with everything in it at the end of the test.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "katuva-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// What a run printed and returned.
struct Result {
  int status;       // exit status
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs katuva with `args` (after the program name), capturing its output streams.
Result runKatuva(std::vector<std::string> args) {
  args.insert(args.begin(), "katuva");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  std::ostringstream out, err;
  std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
  int status = katuva::katuvaMain(static_cast<int>(argv.size()), argv.data());
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  return {status, out.str(), err.str()};
}

// Writes a file of `size` bytes ("x" repeated).
void writeFile(const fs::path& path, std::size_t size) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// The whole content of a file ("" when missing).
std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets a file's modification time to a local date and time.
void setTime(const fs::path& path, int year, int month, int day, int hour, int minute) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// True when the FAT tools the image tests need are installed.
bool haveFatTools() {
  return std::system("command -v mkfs.fat >/dev/null 2>&1 && command -v mcopy >/dev/null 2>&1") ==
         0;
}

// Runs a shell command line for building a fixture; fails the test when it fails.
void shell(const std::string& command) {
  ASSERT_EQ(std::system(("MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1").c_str()), 0)
      << command;
}

// A folder standing for a disk: three visible entries, a hidden file, a file in a subfolder.
fs::path makeDiskFolder(const fs::path& under) {
  fs::path disk = under / "disk one";
  fs::create_directory(disk);
  writeFile(disk / "Long name.txt", 300);
  setTime(disk / "Long name.txt", 1986, 3, 14, 10, 20);
  writeFile(disk / "a.txt", 10);
  setTime(disk / "a.txt", 1999, 12, 31, 23, 59);
  writeFile(disk / ".hidden", 5);
  fs::create_directory(disk / "sub");
  writeFile(disk / "sub" / "inner.bin", 1000);
  setTime(disk / "sub", 2001, 2, 3, 4, 5);
  return disk;
}

const std::string kFolderListing =
    "\r\n"
    " Volume in drive A is DISK ONE\r\n"
    " Directory of  A:\\\r\n"
    "\r\n"
    "LONGNA~1 TXT     300  03-14-86  10:20a\r\n"
    "A        TXT      10  12-31-99  11:59p\r\n"
    "SUB" +
    std::string(10, ' ') + "<DIR>" + std::string(4, ' ') +
    "02-03-01  04:05a\r\n"
    "        3 File(s)          361181 bytes free\r\n";  // 362496 - 300 - 10 - 5 - 1000

TEST(Run, FolderAsA360KFloppy) {
  TempDir tmp;
  fs::path disk = makeDiskFolder(tmp.path);
  fs::path out = tmp.path / "LIST.TEM";
  Result result = runKatuva({"-o", out.string(), "--disk-size", "362496", disk.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(contentOf(out), kFolderListing);
}

TEST(Run, FolderFreeBytesFromTheFileSystem) {
  TempDir tmp;
  fs::path disk = makeDiskFolder(tmp.path);
  fs::path out = tmp.path / "out.tem";
  std::uint64_t freeBefore = fs::space(disk).available;
  ASSERT_EQ(runKatuva({"-o", out.string(), disk.string()}).status, 0);
  std::uint64_t freeAfter = fs::space(disk).available;
  std::string text = contentOf(out);
  std::string summary = text.substr(text.rfind("\r\n", text.size() - 3) + 2);
  std::string kept = katuva_test::readerView(summary.substr(0, summary.size() - 2));
  EXPECT_EQ(katuva_test::valueOf(kept), 3u);
  // Other programs may write to the same file system meanwhile: the figure lies between the
  // free space before and after the run, give or take what they wrote.
  const double slack = 256.0 * 1024 * 1024;
  double shown = static_cast<double>(katuva_test::valueOf(katuva_test::cols(kept, 14, 40)));
  EXPECT_GE(shown, static_cast<double>(std::min(freeBefore, freeAfter)) - slack);
  EXPECT_LE(shown, static_cast<double>(std::max(freeBefore, freeAfter)) + slack);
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
  EXPECT_EQ(contentOf(tmp.path / "LIST.TEM"), kFolderListing + emptyListing + kFolderListing);
}

TEST(Run, AppendsAfterTheOldListingAndDropsItsEndOfFileMark) {
  const char* olds[] = {"OLD\r\n", "OLD\r\n\x1a", "OLD"};
  for (const char* oldText : olds) {
    TempDir tmp;
    fs::path disk = makeDiskFolder(tmp.path);
    fs::path out = tmp.path / "LIST.TEM";
    std::ofstream(out, std::ios::binary) << oldText;
    ASSERT_EQ(runKatuva({"-o", out.string(), "--disk-size", "362496", disk.string()}).status, 0);
    EXPECT_EQ(contentOf(out), "OLD\r\n" + kFolderListing);
  }
}

TEST(Run, KeepsThePermissionsOfTheListingFile) {
  TempDir tmp;
  fs::path disk = makeDiskFolder(tmp.path);
  fs::path out = tmp.path / "LIST.TEM";
  writeFile(out, 0);
  chmod(out.c_str(), 0604);
  ASSERT_EQ(runKatuva({"-o", out.string(), disk.string()}).status, 0);
  struct stat info {};
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  for (const auto& item : fs::directory_iterator(tmp.path)) {
    EXPECT_NE(item.path().filename().string().rfind(".katuva", 0), 0u) << item.path();
  }
}

TEST(Run, ABadSourceLeavesTheFileAsItWas) {
  TempDir tmp;
  fs::path disk = makeDiskFolder(tmp.path);
  writeFile(tmp.path / "notes.txt", 2000);
  writeFile(tmp.path / "zero.img", 0);
  mkfifo((tmp.path / "pipe").c_str(), 0600);
  fs::path out = tmp.path / "LIST.TEM";
  const std::string bad[] = {(tmp.path / "missing").string(), (tmp.path / "notes.txt").string(),
                             (tmp.path / "zero.img").string(), (tmp.path / "pipe").string()};
  for (const std::string& source : bad) {
    std::ofstream(out, std::ios::binary) << "KEEP\r\n";
    Result result = runKatuva({"-o", out.string(), disk.string(), source});
    EXPECT_EQ(result.status, 1) << source;
    EXPECT_EQ(result.err.rfind("katuva: " + source + ": ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_EQ(contentOf(out), "KEEP\r\n") << source;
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
  std::string old(9000, 'o');
  std::ofstream(out, std::ios::binary) << old;
  fs::path disk = tmp.path / "many";
  fs::create_directory(disk);
  for (int i = 0; i < 40; ++i) writeFile(disk / ("file" + std::to_string(i)), 1);
  Result result = runKatuva({"-o", out.string(), disk.string()});
  std::string after = contentOf(out);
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
  writeFile(tmp.path / "hello.txt", 6);
  setTime(tmp.path / "hello.txt", 1990, 5, 6, 7, 8);
  writeFile(tmp.path / "Long File Name.data", 5000);
  setTime(tmp.path / "Long File Name.data", 2024, 3, 5, 15, 45);
  writeFile(tmp.path / "secret.sys", 100);
  std::string i = " -i '" + image.string() + "' ";
  shell("mkfs.fat -C -n 'FLOPPY 1' '" + image.string() + "' 360");
  shell("cd '" + tmp.path.string() + "' && mcopy -m" + i +
        "hello.txt 'Long File Name.data' secret.sys ::/");
  shell("mattrib" + i + "+h ::/SECRET.SYS");
  shell("mmd" + i + "::/DOCS");
  fs::path out = tmp.path / "LIST.TEM";
  Result result = runKatuva({"-o", out.string(), image.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream lines(contentOf(out));
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[1], " Volume in drive A is FLOPPY 1\r");
  EXPECT_EQ(got[2], " Directory of  A:\\\r");
  EXPECT_EQ(got[4], "HELLO    TXT       6  05-06-90  07:08a\r");
  EXPECT_EQ(got[5], "LONGFI~1 DAT    5000  03-05-24  03:45p\r");
  EXPECT_EQ(got[6].substr(0, 22), "DOCS" + std::string(9, ' ') + "<DIR>    ");
  // 720 sectors less boot, two FATs of 2 and a root folder of 7 leave 354 clusters of 1024
  // bytes: 362496 free when empty. HELLO (1 cluster), LONGFI~1 (5000 bytes, 5), the hidden
  // SECRET (1) and DOCS (1) take 8 clusters, so 354304 remain.
  EXPECT_EQ(got[7], "        3 File(s)          354304 bytes free\r");
}

TEST(Run, ImageWithoutLabel) {
  if (!haveFatTools()) GTEST_SKIP() << "mkfs.fat or mcopy missing";
  TempDir tmp;
  fs::path image = tmp.path / "blank.ima";
  shell("mkfs.fat -C '" + image.string() + "' 1440");
  fs::path out = tmp.path / "LIST.TEM";
  ASSERT_EQ(runKatuva({"-o", out.string(), image.string()}).status, 0);
  EXPECT_EQ(contentOf(out), "\r\n Volume in drive A has no label\r\n Directory of  A:\\\r\n\r\n" +
                                std::string(8, ' ') + "0 File(s)" + std::string(9, ' ') +
                                "1457664 bytes free\r\n");
}

TEST(Run, CommandLine) {
  Result help = runKatuva({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: katuva [-o FILE] [--disk-size BYTES] SOURCE...\n", 0), 0u);
  Result version = runKatuva({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("katuva ") + SUITE_VERSION + "\n");
  const std::vector<std::string> wrong[] = {
      {}, {"--disk-size", "1.44M", "x"}, {"-o"}, {"--bogus", "x"}};
  for (const auto& args : wrong) {
    Result result = runKatuva(args);
    EXPECT_EQ(result.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(result.err.find("(try katuva --help)"), std::string::npos) << result.err;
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

}  // namespace
