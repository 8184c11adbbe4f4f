// Where an output goes, walked under the rule of shared folders; see output_path.h.
#include "host/output_path.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>

namespace host {

namespace {

constexpr int kMaxLinks = 40;  // links followed in one walk, as the kernel allows

// The names of a path, empty ones (from "//" or a trailing "/") left out.
std::deque<std::string> namesOf(const std::string& path) {
  std::deque<std::string> names;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The path of folder text joined with one more name.
std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// folder text without its last name ("/" stays "/").
std::string parentOf(const std::string& folder) {
  const std::size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) return folder;
  return slash == 0 ? "/" : folder.substr(0, slash);
}

// The current folder's path ("." when it cannot be told).
std::string currentFolder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}

// The path of an open folder, as /proc tells it; fallback when it cannot.
std::string pathOfFd(int fd, const std::string& fallback) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer) || buffer[0] != '/') return fallback;
  return std::string(buffer, static_cast<std::size_t>(n));
}

// True when the folder is sticky and writable by everyone: a shared folder such as /tmp.
bool isShared(const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// The rule of shared folders: a link in a shared folder is followed only when it is the
// user's own or the folder owner's.
bool mayFollow(const struct stat& folder, const struct stat& link) {
  return !isShared(folder) || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// True when the folder is in /proc, whose links (/proc/self, /proc/self/fd/1) only the kernel
// can follow.
bool inProc(int folder) {
  struct statfs info {};
  return ::fstatfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The text of the link name in folder; false when it cannot be read.
bool linkText(int folder, const std::string& name, std::string& text) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer);
  if (n < 0) return false;
  if (n >= static_cast<ssize_t>(sizeof buffer)) {
    errno = ENAMETOOLONG;
    return false;
  }
  text.assign(buffer, static_cast<std::size_t>(n));
  return true;
}

// Opens a folder for the walk: O_PATH, never following a link.
int openFolder(int at, const char* name, bool follow = false) {
  return ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

// Replaces the descriptor held in fd by next.
void replaceFd(int& fd, int next) {
  if (fd >= 0) ::close(fd);
  fd = next;
}

// Fails the walk with err.
bool failWith(int err) {
  errno = err;
  return false;
}

}  // namespace

OutputPath::~OutputPath() {
  reset();
}

void OutputPath::reset() {
  replaceFd(folder_, -1);
  folderText_.clear();
  name_.clear();
  target_.clear();
  kernelLink_ = false;
  refusedLink_.clear();
  refusedFolder_.clear();
}

bool OutputPath::walk(const std::string& path) {
  reset();
  if (path.empty()) return failWith(ENOENT);
  std::deque<std::string> names = namesOf(path);
  const bool absolute = path[0] == '/';
  folder_ = openFolder(AT_FDCWD, absolute ? "/" : ".");
  if (folder_ < 0) return false;
  folderText_ = absolute ? "/" : currentFolder();
  int links = 0;
  Step step = Step::Next;
  while (step == Step::Next && !names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    const bool last = names.empty();
    struct stat item {};
    if (name == "." && !last) continue;
    if (name == ".." && !last) {
      step = enter("..");
    } else if (::fstatat(folder_, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
      // a new file, or one whose open tells the fault; a missing folder on the way fails
      step = last ? finish(name) : Step::Failed;
    } else if (S_ISLNK(item.st_mode)) {
      step = ++links > kMaxLinks ? failStep(ELOOP) : follow(name, item, last, names);
    } else if (last) {
      step = finish(name);
    } else {
      step = S_ISDIR(item.st_mode) ? enter(name) : failStep(ENOTDIR);
    }
  }
  if (step == Step::Failed) return false;
  if (name_.empty()) name_ = ".";  // "/" alone
  target_ = joined(folderText_, name_);
  return true;
}

OutputPath::Step OutputPath::finish(const std::string& name) {
  name_ = name;
  return Step::Done;
}

OutputPath::Step OutputPath::failStep(int err) {
  errno = err;
  return Step::Failed;
}

OutputPath::Step OutputPath::enter(const std::string& name) {
  const int next = openFolder(folder_, name.c_str());
  if (next < 0) return Step::Failed;
  replaceFd(folder_, next);
  folderText_ = name == ".." ? parentOf(folderText_) : joined(folderText_, name);
  return Step::Next;
}

OutputPath::Step OutputPath::follow(const std::string& name, const struct stat& link, bool last,
                                    std::deque<std::string>& names) {
  struct stat folder {};
  if (::fstat(folder_, &folder) != 0) return Step::Failed;
  if (!mayFollow(folder, link)) {
    refusedLink_ = joined(folderText_, name);
    refusedFolder_ = folderText_;
    return failStep(EACCES);
  }
  if (inProc(folder_)) {
    // /proc/self, /proc/self/fd/1: only the kernel can follow them
    if (last) {
      kernelLink_ = true;
      return finish(name);
    }
    const int next = openFolder(folder_, name.c_str(), true);
    if (next < 0) return Step::Failed;
    replaceFd(folder_, next);
    folderText_ = pathOfFd(folder_, joined(folderText_, name));
    return Step::Next;
  }
  std::string text;
  if (!linkText(folder_, name, text)) return Step::Failed;
  if (text.empty()) return failStep(ENOENT);
  std::deque<std::string> more = namesOf(text);
  if (more.empty()) more.push_back(".");  // a link to "/"
  names.insert(names.begin(), more.begin(), more.end());
  if (text[0] == '/') {
    const int root = openFolder(AT_FDCWD, "/");
    if (root < 0) return Step::Failed;
    replaceFd(folder_, root);
    folderText_ = "/";
  }
  return Step::Next;
}

int OutputPath::open(int flags, mode_t mode) const {
  if (folder_ < 0) {
    errno = EBADF;
    return -1;
  }
  const int follow = kernelLink_ ? 0 : O_NOFOLLOW;
  return ::openat(folder_, name_.c_str(), flags | follow | O_CLOEXEC | O_NOCTTY, mode);
}

int openOutputFile(const std::string& path, int flags) {
  for (int tries = 0;; ++tries) {
    OutputPath place;
    if (!place.walk(path)) return -1;
    const int fd = place.open(flags | O_NONBLOCK, 0666);
    if (fd >= 0 || errno != ELOOP || tries == 3) return fd;
  }
}

std::string refusalOf(const std::string& path) {
  OutputPath place;
  if (place.walk(path) || place.refusedLink().empty()) return "";
  return place.refusedLink() + " is a symbolic link of another user's in the shared folder " +
         place.refusedFolder() + " (sticky and writable by everyone), not followed";
}

std::string outputTarget(const std::string& path) {
  OutputPath place;
  return place.walk(path) ? place.target() : path;
}

}  // namespace host
