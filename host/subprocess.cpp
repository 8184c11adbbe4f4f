// Starting and ending child programs; see subprocess.h.
#include "host/subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/tempdir.h"

extern char** environ;

namespace host {

namespace {

// A temporary file, already unlinked, for a captured stream; -1 when none can be made.
int anonymousFile() {
  const std::string dir = systemTempFolder();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = dir + "/katuv-captured-XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

// Up to limit bytes of a captured file from its start.
std::string capturedText(int fd, std::size_t limit) {
  std::string text;
  char buffer[1 << 16];
  for (off_t at = 0; fd >= 0 && text.size() < limit;) {
    const std::size_t want = std::min(sizeof buffer, limit - text.size());
    const ssize_t n = ::pread(fd, buffer, want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Pointers to the strings of items, ended by a null pointer, as exec wants them.
std::vector<char*> cStrings(std::vector<std::string>& items) {
  std::vector<char*> pointers;
  for (std::string& item : items) pointers.push_back(item.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Connects child stream fd as asked: /dev/null, a captured file (its descriptor kept in
// *captured) or the parent's own. A capture that cannot be made goes to /dev/null: a child's
// output never reaches the terminal unasked.
void connectOutput(posix_spawn_file_actions_t& actions, int fd, Stream stream, int* captured) {
  if (stream == Stream::Capture) *captured = anonymousFile();
  if (stream == Stream::Capture && *captured >= 0) {
    posix_spawn_file_actions_adddup2(&actions, *captured, fd);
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
  if (pid_ > 0 || input_ >= 0 || captured_[0] >= 0 || captured_[1] >= 0) finish(false, 0);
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
  connectOutput(actions, 1, command.out, &captured_[0]);
  connectOutput(actions, 2, command.err, &captured_[1]);
  // A parent that ignores SIGPIPE (to see a closed pipe as a failed write) must not pass that
  // on: the child gets the default action.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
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
  if (rc != 0) {
    closeFd(pipeFds[1]);
    closeFd(captured_[0]);
    closeFd(captured_[1]);
    startError_ = rc;
    return false;
  }
  pid_ = pid;
  input_ = pipeFds[1];
  return true;
}

void Subprocess::terminate() {
  if (pid_ > 0) ::kill(pid_, SIGTERM);
}

Ending Subprocess::finish(bool wait, std::size_t captureLimit) {
  Ending ending;
  closeFd(input_);
  if (pid_ > 0) {
    ending.started = true;
    int status = 0;
    pid_t got;
    do {
      got = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    ending.reaped = got == pid_;
    ending.waitStatus = ending.reaped ? status : 0;
    pid_ = -1;
  }
  ending.out = capturedText(captured_[0], captureLimit);
  ending.err = capturedText(captured_[1], captureLimit);
  closeFd(captured_[0]);
  closeFd(captured_[1]);
  return ending;
}

Ending run(const Command& command) {
  Subprocess child;
  if (!child.start(command)) {
    Ending ending;
    ending.startError = child.startError();
    return ending;
  }
  return child.finish(true);
}

}  // namespace host
