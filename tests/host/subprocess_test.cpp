// Child programs: captured output, the environment given, a piped standard input, a program
// that is not there, and the exit status.
#include "host/subprocess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace host {
namespace {

Command shell(const std::string& script) {
  Command command;
  command.argv = {"/bin/sh", "-c", script};
  command.out = Stream::Capture;
  command.err = Stream::Capture;
  return command;
}

TEST(Subprocess, BothOutputStreamsAreCapturedAndTheStatusKept) {
  const Ending ending = run(shell("printf out; printf err >&2; exit 3"));
  EXPECT_TRUE(ending.started);
  EXPECT_TRUE(ending.reaped);
  EXPECT_EQ(ending.exitStatus(), 3);
  EXPECT_FALSE(ending.succeeded());
  EXPECT_EQ(ending.out, "out");
  EXPECT_EQ(ending.err, "err");
}

TEST(Subprocess, MuchOutputNeverBlocksAndALimitKeepsItsStartAndCountsTheRest) {
  Subprocess child;
  Command command = shell("head -c 300000 /dev/zero | tr '\\0' x; head -c 5000 /dev/zero >&2");
  command.keep = 1000;
  ASSERT_TRUE(child.start(command));
  const Ending ending = child.finish();
  EXPECT_TRUE(ending.succeeded());
  EXPECT_EQ(ending.out, std::string(1000, 'x'));
  EXPECT_EQ(ending.outDropped, 299000u);
  EXPECT_EQ(ending.err.size(), 1000u);
  EXPECT_EQ(ending.errDropped, 4000u);
  EXPECT_EQ(run(shell("head -c 300000 /dev/zero")).out.size(), 300000u);  // no limit: all of it
}

TEST(Subprocess, AChildThatWritesWithoutEndKeepsOnlyTheLimit) {
  Subprocess child;
  Command command = shell("yes FILLING");
  command.keep = 64;
  command.ownGroup = true;
  ASSERT_TRUE(child.start(command));
  const Ending ending = child.finish(300, true);
  EXPECT_TRUE(ending.stopped);
  EXPECT_TRUE(ending.reaped);
  std::string eightLines;
  for (int i = 0; i < 8; ++i) eightLines += "FILLING\n";
  EXPECT_EQ(ending.out, eightLines);
  EXPECT_GT(ending.outDropped, 0u);
}

// The time finish() took, in milliseconds.
template <typename F>
long millisecondsOf(F f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count());
}

TEST(Subprocess, AChildStillRunningAtTheTimeLimitIsStoppedWithWhatItStarted) {
  struct Case {
    const char* script;
    bool stop;
  };
  // a shell whose child sleeps; one that ignores SIGTERM (SIGKILL after the grace); one that
  // closes its input and sleeps; left running when not to be stopped
  for (const Case c : {Case{"sleep 1000", true}, Case{"trap '' TERM; sleep 1000 & wait", true},
                       Case{"exec 0<&-; sleep 1000", true}, Case{"sleep 2", false}}) {
    Subprocess child;
    Command command = shell(std::string(c.script) + "; echo never");
    command.in = Stream::Pipe;
    command.ownGroup = true;
    ASSERT_TRUE(child.start(command));
    Ending ending;
    const long ms = millisecondsOf([&] { ending = child.finish(200, c.stop); });
    EXPECT_EQ(ending.stopped, c.stop) << c.script;
    EXPECT_EQ(ending.reaped, c.stop) << c.script;
    EXPECT_LT(ms, 5000) << c.script;  // the limit and the grace, not the sleep
    EXPECT_EQ(ending.out, "") << c.script;
  }
}

TEST(Subprocess, ARunWithATimeLimitStopsTheChildAtIt) {
  Ending ending;
  const long ms = millisecondsOf([&] { ending = run(shell("sleep 1000"), 200); });
  EXPECT_TRUE(ending.stopped);
  EXPECT_TRUE(ending.reaped);
  EXPECT_LT(ms, 5000);
  // one that ends in time is not stopped
  ending = run(shell("exit 3"), 5000);
  EXPECT_FALSE(ending.stopped);
  EXPECT_EQ(ending.exitStatus(), 3);
}

TEST(Subprocess, NoWaitReapsOnlyAChildThatHasEnded) {
  Subprocess child;
  ASSERT_TRUE(child.start(shell("printf done")));
  ::usleep(100000);
  const Ending ending = child.finish(kNoWait);
  EXPECT_TRUE(ending.reaped);
  EXPECT_EQ(ending.out, "done");
}

TEST(Subprocess, TheEnvironmentGivenIsTheWholeEnvironment) {
  Command command = shell("printf '%s|%s' \"$ONLY\" \"${HOME-unset}\"");
  command.environment = std::vector<std::string>{"ONLY=this"};
  EXPECT_EQ(run(command).out, "this|unset");
}

TEST(Subprocess, StandardInputIsNullOrAPipeTheParentWrites) {
  EXPECT_EQ(run(shell("wc -c")).out.find_first_not_of(' '), run(shell("wc -c")).out.find('0'));
  Command command = shell("tr a-z A-Z");
  command.in = Stream::Pipe;
  Subprocess child;
  ASSERT_TRUE(child.start(command));
  ASSERT_GE(child.input(), 0);
  ASSERT_EQ(::write(child.input(), "hello", 5), 5);
  const Ending ending = child.finish();
  EXPECT_EQ(ending.out, "HELLO");
}

TEST(Subprocess, AMissingProgramIsNotStartedAndSaysSo) {
  Command command;
  command.argv = {"katuv-no-such-program"};
  const Ending ending = run(command);
  EXPECT_FALSE(ending.started);
  EXPECT_EQ(ending.startError, ENOENT);
  EXPECT_EQ(ending.exitStatus(), -1);
}

TEST(Subprocess, AKilledChildHasNoExitStatus) {
  Subprocess child;
  ASSERT_TRUE(child.start(shell("kill -TERM $$; sleep 5")));
  const Ending ending = child.finish();
  EXPECT_TRUE(ending.reaped);
  EXPECT_TRUE(WIFSIGNALED(ending.waitStatus));
  EXPECT_EQ(ending.exitStatus(), -1);
}

}  // namespace
}  // namespace host
