// Faults found by attacking katuva: raw names in messages, a free-space line recognised by a
// word inside a file name, numbers beyond 64 bits, listing files that are no regular files, a
// temporary file left by an interrupted run, and image names the analysers' reader misreads.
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
#include "katuva/mdir.h"
#include "katuva/names.h"
#include "tests/katuva/katuva_support.h"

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

// ---- the mdir parser --------------------------------------------------------------------------

// mdir's listing of a root folder holding the given entry lines, with the given last lines.
std::string mdirText(const std::string& entries, const std::string& tail) {
  return " Volume in drive : is WORK\n Volume Serial Number is 1234-ABCD\nDirectory for ::/\n\n" +
         entries + tail;
}

const char* const kFreeTail =
    "        1 file                5 bytes\n                            360 448 bytes free\n\n";

TEST(Mdir, ANameWithBytesFreeInItIsAnEntry) {
  katuva::Disk disk;
  ASSERT_TRUE(katuva::parseMdir(
      mdirText("NOTESO~1 TXT         5 2024-03-05  15:45  notes on 100 bytes free.txt\n",
               kFreeTail),
      disk));
  ASSERT_EQ(disk.entries.size(), 1u);
  EXPECT_EQ(disk.entries[0].name, "NOTESO~1");
  EXPECT_EQ(disk.freeBytes, 360448u);
}

TEST(Mdir, OnlyTheExactFreeLineCounts) {
  const char* notFree[] = {
      "x 99999999999999999999 bytes free\n",  // words before the figure
      "   1,457,664 bytes free\n",            // another separator
      "   1 45 664 bytes free\n",             // a short group
      "   1  457 bytes free\n",               // two blanks
      "   bytes free\n",                      // no figure
      "   1 457 664 bytes free now\n",        // words after it
  };
  for (const char* line : notFree) {
    katuva::Disk disk;
    EXPECT_FALSE(katuva::parseMdir(mdirText("", line), disk)) << line;
  }
  katuva::Disk disk;
  ASSERT_TRUE(katuva::parseMdir(mdirText("", "  12 345 678 901 bytes free  \n"), disk));
  EXPECT_EQ(disk.freeBytes, 12345678901u);
}

TEST(Mdir, FiguresBeyond64BitsAreAnErrorNotACrash) {
  const std::string texts[] = {
      mdirText("", "   99 999 999 999 999 999 999 bytes free\n"),
      mdirText("BIG      DAT   99999999999999999999 2024-03-05  15:45\n", kFreeTail),
  };
  for (const std::string& text : texts) {
    katuva::Disk disk;
    EXPECT_THROW(katuva::parseMdir(text, disk), katuva::Error) << text;
  }
  katuva::Disk disk;
  ASSERT_TRUE(katuva::parseMdir(
      mdirText("BIG      DAT   18446744073709551615 2024-03-05  15:45\n", kFreeTail), disk));
  EXPECT_EQ(disk.entries.at(0).size, 18446744073709551615u);
}

TEST(Mdir, ANameTheAnalysersWouldReadAsAQuotedItemGetsAnUnderscore) {
  katuva::Disk disk;
  ASSERT_TRUE(katuva::parseMdir(mdirText("\"ab      txt         3 2026-12-22   7:56 \n"
                                         ",ab      txt         2 2026-12-22   7:56 \n"
                                         "a\"b      t\"t         2 2026-12-22   7:56 \n",
                                         kFreeTail),
                                disk));
  ASSERT_EQ(disk.entries.size(), 3u);
  EXPECT_EQ(disk.entries[0].name, "_AB");
  EXPECT_EQ(disk.entries[1].name, "_AB");
  EXPECT_EQ(disk.entries[2].name, "A\"B");  // a quote after the first column is read as it is
  EXPECT_EQ(disk.entries[2].ext, "T\"T");
}

// Puts a program named mdir that prints `output` first on PATH for the life of the object.
struct FakeMdir {
  TempDir bin;
  std::string oldPath;
  explicit FakeMdir(const std::string& output) {
    std::ofstream(bin.path / "out.txt", std::ios::binary) << output;
    std::ofstream(bin.path / "mdir")
        << "#!/bin/sh\ncat '" << (bin.path / "out.txt").string() << "'\n";
    chmod((bin.path / "mdir").c_str(), 0755);
    oldPath = std::getenv("PATH");
    setenv("PATH", (bin.path.string() + ":" + oldPath).c_str(), 1);
  }
  ~FakeMdir() { setenv("PATH", oldPath.c_str(), 1); }
};

TEST(Mdir, AHugeFigureEndsTheRunWithOneLine) {
  FakeMdir fake(mdirText("", "   99 999 999 999 999 999 999 bytes free\n"));
  TempDir tmp;
  writeSizedFile(tmp.path / "disk.img", 1024);
  std::ofstream(tmp.path / "LIST.TEM", std::ios::binary)
      << "KEEP     TXT       10  01-01-90  12:00a\r\n";
  Result result = runKatuva({"-o", (tmp.path / "LIST.TEM").string(), (tmp.path / "disk.img")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "katuva: " + (tmp.path / "disk.img").string() +
                            ": mdir shows a figure too large: 99999999999999999999\n");
  EXPECT_EQ(readBytes(tmp.path / "LIST.TEM"), "KEEP     TXT       10  01-01-90  12:00a\r\n");
}

TEST(Mdir, AQuoteAtTheStartOfAnImageNameIsWrittenAsAnUnderscore) {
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

}  // namespace
