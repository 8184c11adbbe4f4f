// The listing file: the new whole file is written beside the old one and renamed over it, so a
// failed write leaves the old file as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/io.h"
#include "katuva/katuva.h"

namespace katuva {

namespace {

// The folder part of a path ("." when it has none).
std::string folderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path ends up at: a link's target when the listing file is a link.
std::string resolvedPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string full = real;
  std::free(real);
  return full;
}

// Who owns a file and who may use it, kept when the file is replaced.
struct Keeping {
  mode_t mode = 0666;  // permission bits
  uid_t owner = -1;    // -1: leave as made
  gid_t group = -1;    // -1: leave as made
};

// The error for a listing file that is a device, a pipe, a folder or anything else.
Error notRegular(const std::string& path) {
  return Error(path + ": not a regular file; the listing file must be a regular file or missing");
}

// The whole content of an existing file and its keeping; false when it does not exist. Opened
// without waiting, so that a pipe given by mistake is refused instead of waited on.
bool readWhole(const std::string& path, std::string& content, Keeping& keeping) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    if (errno == ENXIO) throw notRegular(path);
    throw Error(path + ": cannot be read (" + std::strerror(errno) + ")");
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw notRegular(path);
  }
  keeping = Keeping{info.st_mode & 07777, info.st_uid, info.st_gid};
  if (!dos::io::readRest(fd, content)) {
    const int err = errno;
    close(fd);
    throw Error(path + ": cannot be read (" + std::strerror(err) + ")");
  }
  close(fd);
  return true;
}

using dos::io::writeAll;

// The mode a newly made file gets: 0666 less the user's mask.
mode_t newFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The temporary file that a signal handler removes: its path, and whether it exists now.
char pendingTemp[PATH_MAX + 32];
volatile sig_atomic_t tempPending = 0;

// The signals that end a run and after which the temporary file must not stay behind.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

// Removes the temporary file, then dies of the signal as if it had not been caught.
extern "C" void removeTempAndDie(int signal) {
  if (tempPending) unlink(pendingTemp);
  tempPending = 0;
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  raise(signal);
}

// Catches the ending signals, but leaves alone the ones ignored when katuva was started (as
// nohup and background shells arrange); once per process.
void catchEndingSignals() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int signal : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = removeTempAndDie;
    sigemptyset(&handler.sa_mask);
    sigaction(signal, &handler, nullptr);
  }
}

// Blocks the ending signals while the pending temporary file changes; unblocks on the way out.
struct SignalsHeld {
  sigset_t old;
  SignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &old);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Makes the temporary file from the pattern `temp` and records it for the signal handler.
int makeTemp(std::string& temp) {
  SignalsHeld held;
  int fd = mkstemp(temp.data());
  if (fd >= 0 && temp.size() < sizeof pendingTemp) {
    std::memcpy(pendingTemp, temp.c_str(), temp.size() + 1);
    tempPending = 1;
  }
  return fd;
}

// Forgets the temporary file once it has been renamed or removed.
void tempGone() {
  SignalsHeld held;
  tempPending = 0;
}

}  // namespace

void (*afterTempMade)() = nullptr;

namespace {

// Makes the temporary file beside `path`, writes, syncs and renames it over `path`.
void replaceFile(const std::string& path, const std::string& content, const Keeping& keeping) {
  catchEndingSignals();
  std::string temp = folderOf(path) + "/.katuva-XXXXXX";
  int fd = makeTemp(temp);
  if (fd < 0) throw Error(path + ": cannot be written (" + std::strerror(errno) + ")");
  if (afterTempMade != nullptr) afterTempMade();
  if (fchown(fd, keeping.owner, keeping.group) != 0) {
    // not the owner's to give away: the file stays ours, as any new file would
  }
  bool ok = writeAll(fd, content) && fchmod(fd, keeping.mode) == 0 && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) unlink(temp.c_str());
  tempGone();
  if (!ok) {
    throw Error(path + ": cannot be written (" + std::strerror(saved) + "); left as it was");
  }
}

// Flushes the folder so that the rename itself is on the disk.
void syncFolder(const std::string& path) {
  int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::string appendedContent(const std::string& old, const std::string& added) {
  std::string text;
  if (old.find('\r') == std::string::npos) {
    // LF lines (made on Linux): the analysers read a file with any CR by CR line ends, so the
    // old lines get CR LF too, or they would merge into one line with the first disk added.
    for (char c : old) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  } else {
    text = old;
  }
  while (!text.empty() && text.back() == '\x1a') text.pop_back();
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
  return text + added;
}

std::set<std::string> labelsInFile(const std::string& path) {
  std::string content;
  Keeping keeping;
  std::set<std::string> labels;
  if (!readWhole(resolvedPath(path), content, keeping)) return labels;
  const std::string volume = "Volume in drive ";
  for (std::size_t start = 0; start < content.size();) {
    std::size_t end = content.find_first_of("\r\n", start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    std::size_t at = line.find(volume);
    std::size_t is = at == std::string::npos ? at : line.find(" is ", at + volume.size());
    if (is == std::string::npos) continue;
    std::string label = line.substr(is + 4);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!label.empty()) labels.insert(label);
  }
  return labels;
}

std::string fileContent(const std::string& path) {
  std::string content;
  Keeping keeping;
  if (!readWhole(path, content, keeping)) throw Error(path + ": no such file");
  return content;
}

void checkOutputFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw notRegular(path);
}

void appendToFile(const std::string& path, const std::string& added) {
  std::string target = resolvedPath(path);
  std::string old;
  Keeping keeping;
  keeping.mode = newFileMode();
  readWhole(target, old, keeping);
  replaceFile(target, appendedContent(old, added), keeping);
  syncFolder(target);
}

}  // namespace katuva
