// Faults found by attacking katuva: raw names in messages, listing files that are no regular
// files, a temporary file left by an interrupted run, image names the analysers' reader
// misreads, a folder it may not read inside a SOURCE, and 2 GB of NUL bytes given to --import
// and --check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/cleanup.h"
#include "host/replace.h"
#include "katuva/error.h"
#include "katuva/listing.h"
#include "katuva/names.h"
#include "tests/katuva/katuva_support.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using katuva_test::haveFatTools;
using katuva_test::readBytes;
using katuva_test::Result;
using katuva_test::runKatuva;
using katuva_test::shell;
using katuva_test::TempDir;
using katuva_test::writeSizedFile;

// ---- names in messages ------------------------------------------------------------------------

TEST(ShownText, MessagesNeverCarryRawControlBytes) {
  TempDir tmp;
  std::string evil = (tmp.path / "x\x1b]0;owned\x07\x1b[2J").string();
  Result result = runKatuva({"-o", (tmp.path / "LIST.TEM").string(), evil});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.err.find('\x07'), std::string::npos);
  EXPECT_NE(result.err.find("x\\x1b]0;owned\\x07\\x1b[2J: no such file or folder"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
}

// ---- names the analysers' reader would misread -----------------------------------------------

TEST(ImageNames, AQuoteAtTheStartOfAnImageNameIsWrittenAsAnUnderscoreWithAWarning) {
  if (!haveFatTools()) GTEST_SKIP() << "mkfs.fat or mcopy missing";
  TempDir tmp;
  fs::path image = tmp.path / "q.img";
  writeSizedFile(tmp.path / "qab.txt", 3);
  shell("mkfs.fat -C '" + image.string() + "' 360");
  shell("mcopy -i '" + image.string() + "' '" + (tmp.path / "qab.txt").string() + "' ::/");
  // The directory entry's first byte becomes a double quote, which no DOS tool would write.
  std::string bytes = readBytes(image);
  std::size_t at = bytes.find("QAB     TXT");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = '"';
  std::ofstream(image, std::ios::binary) << bytes;
  fs::path out = tmp.path / "LIST.TEM";
  Result result = runKatuva({"-o", out.string(), image.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(readBytes(out).find("\r\n_AB      TXT        3  "), std::string::npos)
      << readBytes(out);
  EXPECT_EQ(result.err, "katuva: warning: " + image.string() +
                            ": the name \"AB.TXT holds bytes a listing line cannot carry; written "
                            "as _AB.TXT\n");
}

// ---- the listing file must be a regular file -------------------------------------------------

TEST(Output, OnlyARegularFileOrAMissingOneIsWritten) {
  TempDir tmp;
  fs::path disk = tmp.path / "disk";
  fs::create_directory(disk);
  mkfifo((tmp.path / "fifo").c_str(), 0600);
  fs::create_directory(tmp.path / "folder");
  const std::string targets[] = {"/dev/stdout", (tmp.path / "fifo").string(), "/dev/zero",
                                 "/dev/null", (tmp.path / "folder").string()};
  for (const std::string& target : targets) {
    Result result = runKatuva({"-o", target, "--disk-size", "1000", disk.string()});
    EXPECT_EQ(result.status, 1) << target;
    EXPECT_EQ(result.err, "katuva: " + target +
                              ": not a regular file; the listing file must be a regular file or "
                              "missing\n");
  }
}

// ---- an interrupted run -----------------------------------------------------------------------

// Runs katuva in a child process that receives `signal` right after the temporary file was made
// (with `ignored` ignored from the start); returns the child's wait status.
int interruptedRun(const std::vector<std::string>& args, int signal, int ignored) {
  pid_t pid = fork();
  if (pid == 0) {
    if (ignored != 0) ::signal(ignored, SIG_IGN);
    static int toRaise;
    toRaise = signal;
    host::afterTempMade = [] { raise(toRaise); };
    std::vector<std::string> all = args;
    all.insert(all.begin(), "katuva");
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    _exit(katuva::katuvaMain(static_cast<int>(argv.size()), argv.data()));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The hidden names in a folder (a temporary file of the listing file's is one).
std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& item : fs::directory_iterator(folder)) {
    std::string name = item.path().filename().string();
    if (name.rfind(".", 0) == 0) found.push_back(name);
  }
  return found;
}

// Every signal that ends a program: the 22 that can be caught, SIGRTMIN and SIGRTMAX.
std::vector<int> everyEndingSignal() {
  int count = 0;
  const int* list = host::endingSignals(count);
  std::vector<int> signals(list, list + count);
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMAX);
  return signals;
}

TEST(Interrupted, TheTemporaryFileGoesAndTheSignalEndsTheRun) {
  const std::vector<int> signals = everyEndingSignal();
  ASSERT_EQ(signals.size(), 24u);
  for (int signal : signals) {
    TempDir tmp;
    fs::create_directory(tmp.path / "disk");
    fs::path out = tmp.path / "LIST.TEM";
    std::ofstream(out, std::ios::binary) << "KEEP     TXT       10  01-01-90  12:00a\r\n";
    int status =
        interruptedRun({"-o", out.string(), "--disk-size=9", (tmp.path / "disk")}, signal, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;
    EXPECT_EQ(leftovers(tmp.path), std::vector<std::string>{}) << signal;
    EXPECT_EQ(readBytes(out), "KEEP     TXT       10  01-01-90  12:00a\r\n");
  }
}

TEST(Interrupted, AFileSizeLimitLeavesNoTemporaryFile) {
  TempDir tmp;
  fs::create_directory(tmp.path / "disk");
  for (int i = 0; i < 1000; ++i) {  // a listing of some 40 KB
    std::ofstream(tmp.path / "disk" / ("FILE" + std::to_string(i) + ".TXT")) << "x";
  }
  const fs::path out = tmp.path / "BIG.TEM";
  const std::string keep = "KEEP     TXT       10  01-01-90  12:00a\r\n";
  std::ofstream(out, std::ios::binary) << keep;
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{20 * 1024, 20 * 1024};  // as (ulimit -f 20; katuva -o BIG.TEM ...)
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string args[] = {"katuva", "-o", out.string(), (tmp.path / "disk").string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data()};
    _exit(katuva::katuvaMain(4, argv));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(leftovers(tmp.path), std::vector<std::string>{});
  EXPECT_EQ(readBytes(out), keep);
}

TEST(Interrupted, ASignalIgnoredAtTheStartStaysIgnored) {
  TempDir tmp;
  fs::create_directory(tmp.path / "disk");
  fs::path out = tmp.path / "LIST.TEM";
  int status =
      interruptedRun({"-o", out.string(), "--disk-size=9", (tmp.path / "disk")}, SIGHUP, SIGHUP);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(leftovers(tmp.path), std::vector<std::string>{});
  EXPECT_NE(readBytes(out).find(" Volume in drive A is DISK"), std::string::npos);
}

// ---- folders it may not read --------------------------------------------------------------

TEST(Folders, AFolderThatCannotBeReadInsideASourceIsLeftOutWithAWarning) {
  TempDir tmp;
  ::chmod(tmp.path.c_str(), 0755);  // so that the user the test becomes can reach it
  const fs::path disk = tmp.path / "disk";
  fs::create_directories(disk / "locked");
  writeSizedFile(disk / "a.txt", 10);
  writeSizedFile(disk / "locked" / "secret.txt", 5);
  ::chmod((disk / "locked").c_str(), 0);
  const fs::path out = tmp.path / "out";
  fs::create_directory(out);
  ::chmod(out.c_str(), 0777);
  // Root reads every folder: the run then goes on as another user (nobody's number).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
    if (::access(disk.c_str(), R_OK | X_OK) != 0) ::_exit(77);  // a private temporary folder
    Result result = runKatuva({"-o", (out / "LIST.TEM").string(), "--disk-size", "1000", disk});
    std::ofstream(out / "err.txt", std::ios::binary) << result.err;
    ::_exit(result.status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod((disk / "locked").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the test cannot become another user here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readBytes(out / "err.txt"),
            "katuva: warning: " + (disk / "locked").string() +
                ": cannot be read (Permission denied); the files in that folder are left out\n");
  const std::string listing = readBytes(out / "LIST.TEM");
  EXPECT_NE(listing.find("\r\nA        TXT       10  "), std::string::npos) << listing;
  EXPECT_NE(listing.find("\r\nLOCKED       <DIR>     "), std::string::npos) << listing;
  EXPECT_EQ(listing.find("SECRET"), std::string::npos) << listing;
  EXPECT_NE(listing.find("        2 File(s)             990 bytes free\r\n"), std::string::npos)
      << listing;
}

// ---- huge inputs -----------------------------------------------------------------------------

#if !defined(__SANITIZE_ADDRESS__)
TEST(HugeInputs, ImportAndCheckOf2GbOfNulBytesStayUnder20MbOfMemory) {
  TempDir tmp;
  const std::string nul = (tmp.path / "NUL.TEM").string();
  ASSERT_TRUE(test_support::makeSparseFile(nul, off_t{2} << 30));
  const std::string out = (tmp.path / "LIST.TEM").string();
  // --import: one line of 2147483648 NUL bytes and no listing: status 1, one short message
  const std::string noListing = "katuva: " + nul +
                                ": no DIR listing found (no \" Volume in drive\" or \" Directory "
                                "of\" line)\n";
  int said = -1;
  const long importKb = test_support::peakMemoryKbOf(
      [&] {
        Result result = runKatuva({"--import", nul, "-o", out});
        return result.status == 1 && result.err == noListing ? 0 : 1;
      },
      &said);
  ASSERT_GT(importKb, 0);
  EXPECT_LT(importKb, 20 * 1024) << "peak resident memory of --import " << importKb << " KB";
  EXPECT_EQ(said, 0) << "--import did not end as expected";
  EXPECT_FALSE(tmp.exists("LIST.TEM"));
  // --check: no disk in it, which the analysers read as nothing
  const long checkKb = test_support::peakMemoryKbOf(
      [&] {
        Result result = runKatuva({"--check", nul});
        return result.status == 0 && result.out == nul + ": 0 disks, read right by the analysers\n"
                   ? 0
                   : 1;
      },
      &said);
  ASSERT_GT(checkKb, 0);
  EXPECT_LT(checkKb, 20 * 1024) << "peak resident memory of --check " << checkKb << " KB";
  EXPECT_EQ(said, 0) << "--check did not end as expected";
}
#endif

}  // namespace
