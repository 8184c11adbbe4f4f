// The register of what must not outlive a run: every ending signal (the 22 that end a program
// by default and can be caught, SIGRTMIN and SIGRTMAX) removes a registered temporary file and
// still ends the program by that signal; a file made empty for a lock goes only while it is
// still that empty file.
#include "host/cleanup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace host {
namespace {

using test_support::TempDir;
using test_support::writeBytes;

// The 24 signals: the list and the first and last real-time ones.
std::vector<int> everyEndingSignal() {
  int count = 0;
  const int* list = endingSignals(count);
  std::vector<int> signals(list, list + count);
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMAX);
  return signals;
}

TEST(Cleanup, TheEndingSignalsAreTheTwentyFourThatEndAProgram) {
  const std::vector<int> signals = everyEndingSignal();
  EXPECT_EQ(signals.size(), 24u);
  for (int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
                     SIGSYS, SIGTRAP, SIGABRT, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) {
    EXPECT_NE(std::find(signals.begin(), signals.end(), signal), signals.end()) << signal;
  }
}

TEST(Cleanup, EveryEndingSignalRemovesTheTemporaryFileAndEndsTheProgramByIt) {
  for (int signal : everyEndingSignal()) {
    TempDir dir;
    const std::string temp = dir / ".LIST.TEM.abcdef";
    const pid_t pid = ::fork();
    if (pid == 0) {
      catchEndingSignals();
      writeBytes(temp, "half a listing");
      rememberTemporary(temp);
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;
    EXPECT_FALSE(dir.exists(".LIST.TEM.abcdef")) << "signal " << signal;
  }
}

TEST(Cleanup, AFileMadeEmptyGoesOnlyWhileItIsStillThatEmptyFile) {
  TempDir dir;
  struct stat info {};
  const auto registerEmpty = [&](const std::string& name) {
    writeBytes(dir / name, "");
    ASSERT_EQ(::stat((dir / name).c_str(), &info), 0);
    rememberEmptyFile(dir / name, info.st_dev, info.st_ino);
  };
  registerEmpty("EMPTY.TEM");
  registerEmpty("WRITTEN.TEM");
  writeBytes(dir / "WRITTEN.TEM", "a disk");
  registerEmpty("RENAMED.TEM");
  writeBytes(dir / "new", "");
  ASSERT_EQ(std::rename((dir / "new").c_str(), (dir / "RENAMED.TEM").c_str()), 0);
  removeTemporaries();
  EXPECT_FALSE(dir.exists("EMPTY.TEM"));
  EXPECT_TRUE(dir.exists("WRITTEN.TEM"));
  EXPECT_TRUE(dir.exists("RENAMED.TEM"));
}

}  // namespace
}  // namespace host
