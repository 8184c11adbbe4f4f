// Child programs: captured output, the environment given, a piped standard input, a program
// that is not there, and the exit status.
#include "host/subprocess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

TEST(Subprocess, MuchOutputNeverBlocksAndALimitKeepsItsStart) {
  Subprocess child;
  ASSERT_TRUE(child.start(shell("head -c 300000 /dev/zero | tr '\\0' x")));
  const Ending ending = child.finish(true, 1000);
  EXPECT_TRUE(ending.succeeded());
  EXPECT_EQ(ending.out, std::string(1000, 'x'));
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
  const Ending ending = child.finish(true);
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
  const Ending ending = child.finish(true);
  EXPECT_TRUE(ending.reaped);
  EXPECT_TRUE(WIFSIGNALED(ending.waitStatus));
  EXPECT_EQ(ending.exitStatus(), -1);
}

}  // namespace
}  // namespace host
