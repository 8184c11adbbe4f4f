// A FAT floppy or disk image read through mtools' mdir, run without a shell.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "console/io.h"
#include "katuva/katuva.h"

namespace katuva {

namespace {

// What a finished child program left behind.
struct Captured {
  bool started = false;  // false when the program could not be run at all
  int spawnError = 0;    // errno of a failed start
  int status = -1;       // exit status, -1 when killed by a signal
  std::string out;       // its standard output
  std::string err;       // its standard error
};

// The environment mdir runs in: no user or system drive settings, fixed date and clock formats.
std::vector<std::string> mtoolsEnvironment(const std::string& home) {
  const char* path = std::getenv("PATH");
  return {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
          "HOME=" + home,
          "MTOOLSRC=/dev/null",
          "MTOOLS_SKIP_CHECK=1",
          "MTOOLS_DATE_STRING=yyyy-mm-dd",
          "MTOOLS_TWENTY_FOUR_HOUR_CLOCK=1",
          "LC_ALL=C"};
}

// Pointers to the strings of `items`, ended by a null pointer, as exec wants them.
std::vector<char*> cStrings(std::vector<std::string>& items) {
  std::vector<char*> pointers;
  for (std::string& item : items) pointers.push_back(item.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes until the child has closed them.
void drainPipes(int outFd, int errFd, Captured& result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) sinks[i]->append(buffer, static_cast<std::size_t>(got));
      if (got == 0 || (got < 0 && errno != EINTR)) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

// Runs `args` (found on PATH) with `env`, stdin from /dev/null, and captures its output.
Captured runCaptured(std::vector<std::string> args, std::vector<std::string> env) {
  Captured result;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) throw Error(std::string("pipe: ") + std::strerror(errno));
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw Error(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> argv = cStrings(args);
  std::vector<char*> envp = cStrings(env);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    result.spawnError = rc;
    return result;
  }
  result.started = true;
  drainPipes(outPipe[0], errPipe[0], result);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs mdir on the image's root folder with a private, empty home folder.
Captured runMdir(const std::string& path) {
  const char* tmp = std::getenv("TMPDIR");
  std::string home = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/katuva-home-XXXXXX";
  if (mkdtemp(home.data()) == nullptr) {
    throw Error(home + ": cannot make a private folder (" + std::strerror(errno) + ")");
  }
  Captured result;
  try {
    result = runCaptured({"mdir", "-i", path, "::"}, mtoolsEnvironment(home));
  } catch (...) {
    rmdir(home.c_str());
    throw;
  }
  rmdir(home.c_str());
  return result;
}

// `text` without blanks at either end.
std::string trimmed(const std::string& text) {
  return std::string(dos::io::trimmed(text));
}

// True when `text` is all digits (and not empty).
bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return false;
  }
  return true;
}

// The value of a run of digits; Error when it does not fit 64 bits.
std::uint64_t digitsValue(const std::string& digits) {
  std::uint64_t value = 0;
  for (char c : digits) {
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) throw Error("mdir shows a figure too large: " + digits);
    value = value * 10 + digit;
  }
  return value;
}

// A name or extension field of mdir in upper case, characters the listing cannot carry as "_":
// blanks, control bytes, bytes above 126 and commas anywhere, and a double quote at the start of
// the name, which the analysers' reader would take for the start of a quoted item.
std::string shortField(const std::string& field, bool isName) {
  std::string out;
  for (unsigned char c : trimmed(field)) {
    bool misread = c <= 0x20 || c >= 0x7F || c == ',' || (isName && out.empty() && c == '"');
    out += misread ? '_' : static_cast<char>(std::toupper(c));
  }
  return out;
}

// Reads "yyyy-mm-dd" and "h:mm" (24-hour clock) into a stamp. False when they are not that.
bool parseStamp(const std::string& date, const std::string& time, Stamp& stamp) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  if (!allDigits(date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2))) return false;
  std::size_t colon = time.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 2 || time.size() != colon + 3)
    return false;
  if (!allDigits(time.substr(0, colon) + time.substr(colon + 1))) return false;
  auto number = [](const std::string& digits) { return static_cast<int>(digitsValue(digits)); };
  stamp = Stamp{number(date.substr(0, 4)), number(date.substr(5, 2)), number(date.substr(8, 2)),
                number(time.substr(0, colon)), number(time.substr(colon + 1))};
  return true;
}

// One entry line of mdir: "NAME     EXT   size|<DIR> yyyy-mm-dd  hh:mm  [long name]".
bool parseEntryLine(const std::string& line, Entry& entry) {
  if (line.size() < 13 || line[8] != ' ' || line[0] == ' ') return false;
  std::istringstream rest(line.substr(12));
  std::string size, date, time;
  if (!(rest >> size >> date >> time)) return false;
  if (size != "<DIR>" && !allDigits(size)) return false;
  if (!parseStamp(date, time, entry.stamp)) return false;
  entry.name = shortField(line.substr(0, 8), true);
  entry.ext = shortField(line.substr(9, 3), false);
  entry.folder = size == "<DIR>";
  entry.size = entry.folder ? 0 : digitsValue(size);
  return true;
}

// The free line "      1 457 664 bytes free": blanks, groups of digits (1-3, then 3 each)
// parted by single blanks, " bytes free", blanks. False for any other line.
bool parseFreeLine(const std::string& line, std::uint64_t& freeBytes) {
  const std::string tail = " bytes free";
  std::string text = trimmed(line);
  if (text.size() <= tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail))
    return false;
  std::istringstream groups(text.substr(0, text.size() - tail.size()));
  std::string digits, group;
  while (std::getline(groups, group, ' ')) {
    bool first = digits.empty();
    if (!allDigits(group) || group.size() > 3 || (!first && group.size() != 3)) return false;
    digits += group;
  }
  if (digits.empty()) return false;
  freeBytes = digitsValue(digits);
  return true;
}

}  // namespace

bool parseMdir(const std::string& text, Disk& disk) {
  std::istringstream lines(text);
  std::string line;
  bool directory = false, free = false;
  const std::string volume = " Volume in drive ";
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Entry entry;
    if (line.rfind(volume, 0) == 0) {
      std::size_t is = line.find(" is ", volume.size());
      disk.label = is == std::string::npos ? "" : cleanLabel(line.substr(is + 4));
    } else if (line.rfind("Directory for ", 0) == 0) {
      directory = true;
    } else if (directory && parseEntryLine(line, entry)) {
      disk.entries.push_back(entry);
    } else if (parseFreeLine(line, disk.freeBytes)) {
      free = true;
    }
  }
  return directory && free;
}

Disk readImage(const std::string& path) {
  Captured run = runMdir(path);
  if (!run.started && run.spawnError == ENOENT) {
    throw Error(path + ": cannot read disk images: mdir (mtools) is not installed");
  }
  if (!run.started) {
    throw Error(path + ": cannot run mdir (" + std::string(std::strerror(run.spawnError)) + ")");
  }
  Disk disk;
  disk.source = path;
  bool listed = false;
  try {
    listed = run.status == 0 && parseMdir(run.out, disk);
  } catch (const Error& error) {
    throw Error(path + ": " + error.what());
  }
  if (!listed) {
    throw Error(path + ": neither a folder nor a FAT disk image");
  }
  return disk;
}

Disk readSource(const std::string& source, const Options& options) {
  struct stat info {};
  if (stat(source.c_str(), &info) != 0) {
    if (errno == ENOENT) throw Error(source + ": no such file or folder");
    throw Error(source + ": cannot be read (" + std::strerror(errno) + ")");
  }
  if (S_ISDIR(info.st_mode)) return readFolder(source, options);
  if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
    throw Error(source + ": neither a folder nor a FAT disk image");
  }
  int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error(source + ": cannot be read (" + std::strerror(errno) + ")");
  close(fd);
  if (S_ISREG(info.st_mode) && info.st_size == 0) {
    throw Error(source + ": neither a folder nor a FAT disk image");
  }
  return readImage(source);
}

}  // namespace katuva
