// A host folder read as a disk: its top level like DIR without switches.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "katuva/katuva.h"

namespace katuva {

namespace {

// One visible name of the folder with what stat says of it.
struct HostEntry {
  std::string name;     // host name
  struct stat info {};  // the target's status for a link, the link's own when it dangles
};

// The names in a folder, "." and ".." left out; hidden names (leading dot) too unless `all`.
std::vector<std::string> folderNames(const std::string& path, bool all) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) throw Error(path + ": cannot be read (" + std::strerror(errno) + ")");
  std::vector<std::string> names;
  while (dirent* item = readdir(dir)) {
    std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    if (all || name[0] != '.') names.push_back(name);
  }
  closedir(dir);
  return names;
}

// The folder's visible entries, sorted by host name (byte order).
std::vector<HostEntry> visibleEntries(const std::string& path) {
  std::vector<std::string> names = folderNames(path, false);
  std::sort(names.begin(), names.end());
  std::vector<HostEntry> entries;
  for (const std::string& name : names) {
    HostEntry entry{name, {}};
    std::string full = path + "/" + name;
    if (stat(full.c_str(), &entry.info) != 0 && lstat(full.c_str(), &entry.info) != 0) continue;
    entries.push_back(entry);
  }
  return entries;
}

// The local date and time of a modification time.
Stamp stampOf(time_t when) {
  struct tm local {};
  localtime_r(&when, &local);
  return Stamp{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// The label of a folder: from the last part of its full path.
std::string folderLabel(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string full = real != nullptr ? real : path;
  std::free(real);
  std::size_t slash = full.find_last_of('/');
  return labelFromName(slash == std::string::npos ? full : full.substr(slash + 1));
}

// Bytes free on the file system that holds `path`.
std::uint64_t fileSystemFree(const std::string& path) {
  struct statvfs fs {};
  if (statvfs(path.c_str(), &fs) != 0) {
    throw Error(path + ": cannot be read (" + std::strerror(errno) + ")");
  }
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

}  // namespace

std::uint64_t bytesUnder(const std::string& path) {
  std::uint64_t total = 0;
  for (const std::string& name : folderNames(path, true)) {
    std::string full = path + "/" + name;
    struct stat info {};
    if (lstat(full.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) total += bytesUnder(full);
    if (S_ISREG(info.st_mode)) total += static_cast<std::uint64_t>(info.st_size);
  }
  return total;
}

Disk readFolder(const std::string& path, const Options& options) {
  Disk disk;
  disk.source = path;
  disk.label = folderLabel(path);
  std::vector<HostEntry> hostEntries = visibleEntries(path);
  std::vector<std::string> hostNames;
  for (const HostEntry& host : hostEntries) hostNames.push_back(host.name);
  std::vector<std::string> names = shortNames(hostNames);
  for (std::size_t i = 0; i < hostEntries.size(); ++i) {
    Entry entry;
    splitShortName(names[i], entry.name, entry.ext);
    entry.folder = S_ISDIR(hostEntries[i].info.st_mode);
    entry.size = entry.folder ? 0 : static_cast<std::uint64_t>(hostEntries[i].info.st_size);
    entry.stamp = stampOf(hostEntries[i].info.st_mtime);
    disk.entries.push_back(entry);
  }
  if (options.diskSize) {
    std::uint64_t used = bytesUnder(path);
    disk.freeBytes = used < *options.diskSize ? *options.diskSize - used : 0;
    if (used > *options.diskSize) {
      disk.warnings.push_back(path + ": " + std::to_string(used) +
                              " bytes used exceed the disk size " +
                              std::to_string(*options.diskSize) + "; 0 bytes free written");
    }
  } else {
    disk.freeBytes = fileSystemFree(path);
  }
  return disk;
}

}  // namespace katuva
