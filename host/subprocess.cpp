// Starting, draining, waiting for and stopping child programs; see subprocess.h.
#include "host/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace host {

namespace {

constexpr long kStopGraceMs = 1000;          // a stopped child's time between SIGTERM and SIGKILL
constexpr std::size_t kReadChunk = 1 << 16;  // bytes read from a capture at a time
constexpr int kChunksADrain = 16;            // chunks one drain takes at most, so a child that
                                             // writes without end cannot hold the parent there
constexpr long kPollSliceMs = 10;            // waits between looks without a descriptor to wait on

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

long nowMs() {
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Pointers to the strings of items, ended by a null pointer, as exec wants them.
std::vector<char*> cStrings(std::vector<std::string>& items) {
  std::vector<char*> pointers;
  for (std::string& item : items) pointers.push_back(item.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Connects child stream fd as asked: /dev/null, a pipe whose read end the parent keeps in
// *captured, or the parent's own. *childEnd is the write end the parent closes after the
// start. A capture that cannot be made goes to /dev/null: a child's output never reaches the
// terminal unasked.
void connectOutput(posix_spawn_file_actions_t& actions, int fd, Stream stream, int* captured,
                   int* childEnd) {
  int ends[2] = {-1, -1};
  if (stream == Stream::Capture && ::pipe2(ends, O_CLOEXEC) == 0) {
    *captured = ends[0];
    *childEnd = ends[1];
    ::fcntl(*captured, F_SETFL, ::fcntl(*captured, F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_adddup2(&actions, *childEnd, fd);
  } else if (stream != Stream::Inherit) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
  }
}

}  // namespace

int Ending::exitStatus() const {
  if (!started || !reaped || !WIFEXITED(waitStatus)) return -1;
  return WEXITSTATUS(waitStatus);
}

Subprocess::~Subprocess() {
  if (pid_ > 0 || input_ >= 0 || captured_[0] >= 0 || captured_[1] >= 0) finish(kNoWait);
}

bool Subprocess::start(const Command& command) {
  int pipeFds[2] = {-1, -1};
  if (command.in == Stream::Pipe && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    startError_ = errno;
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (command.in == Stream::Pipe) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  } else if (command.in != Stream::Inherit) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  int childEnds[2] = {-1, -1};
  connectOutput(actions, 1, command.out, &captured_[0], &childEnds[0]);
  connectOutput(actions, 2, command.err, &captured_[1], &childEnds[1]);
  // A parent that ignores SIGPIPE (to see a closed pipe as a failed write) must not pass that
  // on: the child gets the default action.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGDEF;
  if (command.ownGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);
  std::vector<std::string> args = command.argv;
  std::vector<std::string> env = command.environment.value_or(std::vector<std::string>{});
  std::vector<char*> argv = cStrings(args);
  std::vector<char*> envp = cStrings(env);
  pid_t pid = -1;
  const int rc = args.empty() ? EINVAL
                              : ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(),
                                               command.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  closeFd(pipeFds[0]);
  closeFd(childEnds[0]);
  closeFd(childEnds[1]);
  if (rc != 0) {
    closeFd(pipeFds[1]);
    closeFd(captured_[0]);
    closeFd(captured_[1]);
    startError_ = rc;
    return false;
  }
  pid_ = pid;
  // readable once the child has ended (close-on-exec); -1 on a kernel without it, which is
  // then looked at in slices
  pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ownGroup_ = command.ownGroup;
  input_ = pipeFds[1];
  keep_ = command.keep;
  for (int i = 0; i < 2; ++i) {
    kept_[i].clear();
    dropped_[i] = 0;
  }
  return true;
}

void Subprocess::drain() {
  char buffer[kReadChunk];
  for (int i = 0; i < 2; ++i) {
    for (int chunk = 0; captured_[i] >= 0 && chunk < kChunksADrain; ++chunk) {
      const ssize_t n = ::read(captured_[i], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      if (n <= 0) {
        closeFd(captured_[i]);  // the child closed it (or it failed): nothing more comes
        break;
      }
      const std::size_t got = static_cast<std::size_t>(n);
      const std::size_t room = keep_ > kept_[i].size() ? keep_ - kept_[i].size() : 0;
      const std::size_t taken = got < room ? got : room;
      kept_[i].append(buffer, taken);
      dropped_[i] += got - taken;
    }
  }
}

void Subprocess::signal(int sig) {
  if (pid_ <= 0) return;
  if (ownGroup_ && ::kill(-pid_, sig) == 0) return;
  ::kill(pid_, sig);
}

void Subprocess::terminate() {
  signal(SIGTERM);
}

// Reaps the child when it has ended (status set); false while it runs.
bool Subprocess::reap(int& status) {
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  return got == pid_ || (got < 0 && errno == ECHILD);
}

// Waits up to waitMs (kWaitForEver: no limit) for the child to end, draining its output; true
// (status set) when it was reaped.
bool Subprocess::waitFor(long waitMs, int& status) {
  const long deadline = nowMs() + waitMs;
  for (;;) {
    drain();
    if (reap(status)) return true;
    const long left = waitMs == kWaitForEver ? -1 : deadline - nowMs();
    if (waitMs != kWaitForEver && left <= 0) return false;
    pollfd fds[3];
    nfds_t count = 0;
    for (int fd : {captured_[0], captured_[1], pidFd_}) {
      if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
    }
    const bool onlyCaptures = pidFd_ < 0;
    long slice = left;
    if (onlyCaptures && (slice < 0 || slice > kPollSliceMs)) slice = kPollSliceMs;
    if (::poll(fds, count, static_cast<int>(slice)) < 0 && errno != EINTR) return reap(status);
  }
}

Ending Subprocess::finish(long waitMs, bool stop) {
  Ending ending;
  closeFd(input_);
  if (pid_ > 0) {
    ending.started = true;
    int status = 0;
    if (waitMs == kNoWait) drain();
    bool reaped = waitMs == kNoWait ? reap(status) : waitFor(waitMs, status);
    if (!reaped && stop) {
      ending.stopped = true;
      signal(SIGTERM);
      reaped = waitFor(kStopGraceMs, status);
      if (!reaped) {
        signal(SIGKILL);
        reaped = waitFor(kWaitForEver, status);
      }
    }
    ending.reaped = reaped;
    ending.waitStatus = reaped ? status : 0;
    pid_ = -1;
  }
  drain();
  ending.out = std::move(kept_[0]);
  ending.err = std::move(kept_[1]);
  ending.outDropped = dropped_[0];
  ending.errDropped = dropped_[1];
  kept_[0].clear();
  kept_[1].clear();
  closeFd(pidFd_);
  closeFd(captured_[0]);
  closeFd(captured_[1]);
  return ending;
}

Ending run(const Command& command, long waitMs) {
  Subprocess child;
  if (!child.start(command)) {
    Ending ending;
    ending.startError = child.startError();
    return ending;
  }
  return child.finish(waitMs, waitMs != kWaitForEver);
}

}  // namespace host
