// A host folder read as a disk: every file and folder under it, the top folder's first and then
// each folder's in turn, depth first, as DIR /S /A lists them (names starting with "." are the
// hidden ones); a link to a folder is listed, not followed; a folder that cannot be read is left
// out with a warning naming it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "katuva/error.h"
#include "katuva/kinds.h"
#include "katuva/names.h"

namespace katuva {

namespace {

// One name of a folder with what stat says of it.
struct HostEntry {
  std::string name;     // host name
  struct stat info {};  // the target's status for a link to a file, the link's own otherwise
  bool link = false;    // a link to a folder: listed, not followed
};

// The names in a folder, "." and ".." left out; false (errno set) when it cannot be read.
bool folderNames(const std::string& path, std::vector<std::string>& names) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  errno = 0;
  while (dirent* item = readdir(dir)) {
    std::string name = item->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  errno = error;
  return error == 0;
}

// What a name of a folder is on a disk: a file (a link to a file too, with the file's status),
// a folder (a link to a folder too, not followed, with the link's own status), or nothing a
// disk could hold (a broken link, a pipe, a socket, a device, a name gone meanwhile).
enum class Kind { File, Folder, Nothing };
Kind whatIs(const std::string& full, struct stat& info) {
  if (lstat(full.c_str(), &info) != 0) return Kind::Nothing;
  if (S_ISLNK(info.st_mode)) {
    struct stat target {};
    if (stat(full.c_str(), &target) != 0) return Kind::Nothing;
    if (S_ISDIR(target.st_mode)) return Kind::Folder;
    if (!S_ISREG(target.st_mode)) return Kind::Nothing;
    info = target;
    return Kind::File;
  }
  if (S_ISDIR(info.st_mode)) return Kind::Folder;
  return S_ISREG(info.st_mode) ? Kind::File : Kind::Nothing;
}

// The entries of one host folder, sorted by host name (byte order); `leftOut` counts the names
// that are no file or folder. Error when the folder cannot be read.
std::vector<HostEntry> folderEntries(const std::string& path, std::size_t& leftOut) {
  std::vector<std::string> names;
  if (!folderNames(path, names)) {
    throw Error(path + ": cannot be read (" + std::strerror(errno) + ")");
  }
  std::sort(names.begin(), names.end());
  std::vector<HostEntry> entries;
  for (const std::string& name : names) {
    HostEntry entry{name, {}};
    Kind kind = whatIs(path + "/" + name, entry.info);
    if (kind == Kind::Nothing) {
      ++leftOut;
      continue;
    }
    if (kind == Kind::Folder && S_ISLNK(entry.info.st_mode)) entry.link = true;
    if (kind == Kind::Folder) entry.info.st_mode = S_IFDIR;
    entries.push_back(entry);
  }
  return entries;
}

// The label of a folder: from the last part of the path as given ("disks/usr-incl/" gives
// USR-INCL, a link keeps its own name); "/", "." and ".." take the name of the folder they are.
std::string folderLabel(const std::string& path) {
  std::string given = path;
  while (given.size() > 1 && given.back() == '/') given.pop_back();
  std::size_t slash = given.find_last_of('/');
  std::string last = slash == std::string::npos ? given : given.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") {
    char* real = realpath(path.c_str(), nullptr);
    std::string full = real != nullptr ? real : path;
    std::free(real);
    slash = full.find_last_of('/');
    last = slash == std::string::npos ? full : full.substr(slash + 1);
  }
  return labelFromName(last);
}

// The real formatted capacities of the standard DOS floppies: the bytes free when empty.
struct Floppy {
  const char* name;
  std::uint64_t bytes;
};
constexpr Floppy kFloppies[] = {{"360 KB", 362496},
                                {"720 KB", 730112},
                                {"1.2 MB", 1213952},
                                {"1.44 MB", 1457664},
                                {"2.88 MB", 2915328}};

// Free bytes of a folder listed without --disk-size: those of the smallest standard floppy
// that holds its `used` bytes, the choice told in a note; above 2.88 MB the disk is full.
std::uint64_t floppyFree(const std::string& path, std::uint64_t used,
                         std::vector<std::string>& notes) {
  for (const Floppy& floppy : kFloppies) {
    if (used <= floppy.bytes) {
      notes.push_back(path + ": " + std::to_string(used) + " bytes in files; listed as a " +
                      floppy.name + " floppy (" + std::to_string(floppy.bytes) + " bytes), " +
                      std::to_string(floppy.bytes - used) + " bytes free");
      return floppy.bytes - used;
    }
  }
  notes.push_back(path + ": " + std::to_string(used) +
                  " bytes in files, more than a 2.88 MB floppy holds; listed as full, 0 bytes "
                  "free (--disk-size sets the disk's size)");
  return 0;
}

// The walk over a host folder and the folders below it.
struct FolderWalk {
  Disk& disk;
  std::uint64_t used = 0;               // bytes of the files found
  std::size_t leftOut = 0;              // names that are no file or folder
  std::vector<std::string> unreadable;  // why folders below the top one cannot be read

  // Lists the entries of the host folder `path` as the disk's folder `parent` ("" for the top
  // one), then those of each folder in it. A folder below the top one that cannot be read is
  // left out (its <DIR> line stays) and named in a warning.
  void read(const std::string& path, const std::string& parent) {
    std::vector<HostEntry> hostEntries;
    try {
      hostEntries = folderEntries(path, leftOut);
    } catch (const Error& error) {
      if (parent.empty()) throw;
      unreadable.push_back(error.what());
      return;
    }
    std::vector<std::string> hostNames;
    for (const HostEntry& host : hostEntries) hostNames.push_back(host.name);
    std::vector<std::string> names = shortNames(hostNames);
    std::vector<std::pair<std::string, std::string>> below;  // host path, disk path
    for (std::size_t i = 0; i < hostEntries.size(); ++i) {
      Entry entry;
      splitShortName(names[i], entry.name, entry.ext);
      entry.folder = S_ISDIR(hostEntries[i].info.st_mode);
      entry.hidden = hostEntries[i].name[0] == '.';
      entry.parent = parent;
      entry.size = entry.folder ? 0 : static_cast<std::uint64_t>(hostEntries[i].info.st_size);
      entry.stamp = host::localTimeOf(hostEntries[i].info.st_mtime);
      used += entry.size;
      disk.entries.push_back(entry);
      if (entry.folder && !hostEntries[i].link) {
        below.emplace_back(path + "/" + hostEntries[i].name,
                           (parent.empty() ? "" : parent + "\\") + names[i]);
      }
    }
    for (const auto& [hostPath, diskPath] : below) read(hostPath, diskPath);
  }
};

// Reads a host folder and every folder below it as one disk.
Disk readFolder(const std::string& path, const Options& options) {
  Disk disk;
  disk.source = path;
  disk.fromFolder = true;
  disk.label = folderLabel(path);
  FolderWalk walk{disk, 0, 0, {}};
  walk.read(path, "");
  if (walk.leftOut > 0) {
    disk.warnings.push_back(path + ": " + std::to_string(walk.leftOut) +
                            (walk.leftOut == 1 ? " name" : " names") +
                            " left out: broken links, pipes, sockets or devices");
  }
  for (const std::string& folder : walk.unreadable) {
    disk.warnings.push_back(folder + "; the files in that folder are left out");
  }
  const std::uint64_t used = walk.used;
  if (options.diskSize) {
    disk.freeBytes = used < *options.diskSize ? *options.diskSize - used : 0;
    if (used > *options.diskSize) {
      disk.warnings.push_back(path + ": " + std::to_string(used) +
                              " bytes used exceed the disk size " +
                              std::to_string(*options.diskSize) + "; 0 bytes free written");
    }
  } else {
    disk.freeBytes = floppyFree(path, used, disk.notes);
  }
  return disk;
}

}  // namespace

namespace kinds {

bool testFolder(const Probe& probe) {
  return probe.isFolder();
}

std::vector<Disk> readFolder(const Probe& probe, const Options& options) {
  return {katuva::readFolder(probe.source, options)};
}

}  // namespace kinds

}  // namespace katuva
