// A host folder read as a disk: its top level like DIR without switches.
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

// One visible name of the folder with what stat says of it.
struct HostEntry {
  std::string name;     // host name
  struct stat info {};  // the target's status for a link to a file, the link's own otherwise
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

// The folder's visible entries, sorted by host name (byte order); `leftOut` counts the names
// that are no file or folder.
std::vector<HostEntry> visibleEntries(const std::string& path, std::size_t& leftOut) {
  std::vector<std::string> names = folderNames(path, false);
  std::sort(names.begin(), names.end());
  std::vector<HostEntry> entries;
  for (const std::string& name : names) {
    HostEntry entry{name, {}};
    Kind kind = whatIs(path + "/" + name, entry.info);
    if (kind == Kind::Nothing) {
      ++leftOut;
      continue;
    }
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

// Total bytes of the regular files under a folder, hidden ones and subfolders included.
std::uint64_t bytesUnder(const std::string& path) {
  std::uint64_t total = 0;
  for (const std::string& name : folderNames(path, true)) {
    std::string full = path + "/" + name;
    struct stat info {};
    Kind kind = whatIs(full, info);
    if (kind == Kind::File) total += static_cast<std::uint64_t>(info.st_size);
    if (kind == Kind::Folder && S_ISDIR(info.st_mode)) total += bytesUnder(full);
  }
  return total;
}

// Reads the top level of a host folder like DIR without switches.
Disk readFolder(const std::string& path, const Options& options) {
  Disk disk;
  disk.source = path;
  disk.fromFolder = true;
  disk.label = folderLabel(path);
  std::size_t leftOut = 0;
  std::vector<HostEntry> hostEntries = visibleEntries(path, leftOut);
  std::vector<std::string> hostNames;
  for (const HostEntry& host : hostEntries) hostNames.push_back(host.name);
  std::vector<std::string> names = shortNames(hostNames);
  for (std::size_t i = 0; i < hostEntries.size(); ++i) {
    Entry entry;
    splitShortName(names[i], entry.name, entry.ext);
    entry.folder = S_ISDIR(hostEntries[i].info.st_mode);
    entry.size = entry.folder ? 0 : static_cast<std::uint64_t>(hostEntries[i].info.st_size);
    entry.stamp = host::localTimeOf(hostEntries[i].info.st_mtime);
    disk.entries.push_back(entry);
  }
  if (leftOut > 0) {
    disk.warnings.push_back(path + ": " + std::to_string(leftOut) +
                            (leftOut == 1 ? " name" : " names") +
                            " left out: broken links, pipes, sockets or devices");
  }
  std::uint64_t used = bytesUnder(path);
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
