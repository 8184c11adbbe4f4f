// ISO 9660 CD images and ZIP archives read with libarchive: the top level as one disk, the
// folders of deeper paths as <DIR> entries, no bytes free.
#include <algorithm>
#include <ctime>
#include <map>

#include "katuva/katuva.h"

#ifdef KATUVA_WITH_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

namespace katuva {

#ifdef KATUVA_WITH_LIBARCHIVE

namespace {

// One top-level name of the archive with what its first member says of it.
struct Member {
  bool folder = false;     // a folder, or the first part of a deeper path
  std::uint64_t size = 0;  // bytes of a file
  time_t mtime = 0;        // modification time
};

// The local date and time of a modification time.
Stamp stampOf(time_t when) {
  struct tm local {};
  localtime_r(&when, &local);
  return Stamp{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// A member's path without a leading "./" or "/".
std::string relativePath(const char* raw) {
  std::string path = raw != nullptr ? raw : "";
  while (path.rfind("./", 0) == 0) path.erase(0, 2);
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  return path;
}

// Notes one member under its top-level name; later members of a name already seen add nothing.
void noteMember(archive_entry* item, std::map<std::string, Member>& top) {
  std::string path = relativePath(archive_entry_pathname(item));
  std::size_t slash = path.find('/');
  std::string name = path.substr(0, slash);
  if (name.empty() || name == "." || name == ".." || top.count(name) != 0) return;
  bool deeper = slash != std::string::npos;
  mode_t type = archive_entry_filetype(item);
  if (!deeper && type != AE_IFDIR && type != AE_IFREG) return;
  Member member;
  member.folder = deeper || type == AE_IFDIR;
  member.size = member.folder ? 0 : static_cast<std::uint64_t>(archive_entry_size(item));
  member.mtime = archive_entry_mtime(item);
  top[name] = member;
}

}  // namespace

Disk readArchive(const std::string& path, const std::string& label) {
  archive* reader = archive_read_new();
  archive_read_support_format_iso9660(reader);
  archive_read_support_format_zip(reader);
  std::map<std::string, Member> top;
  int rc = archive_read_open_filename(reader, path.c_str(), 65536);
  archive_entry* item = nullptr;
  while (rc == ARCHIVE_OK && (rc = archive_read_next_header(reader, &item)) == ARCHIVE_OK) {
    noteMember(item, top);
    rc = archive_read_data_skip(reader);
  }
  std::string problem = archive_error_string(reader) != nullptr ? archive_error_string(reader) : "";
  archive_read_free(reader);
  if (rc != ARCHIVE_EOF) {
    throw Error(path + ": cannot be read as an ISO or ZIP image" +
                (problem.empty() ? std::string() : " (" + problem + ")"));
  }
  Disk disk;
  disk.source = path;
  disk.label = label;
  std::vector<std::string> hostNames;
  for (const auto& [name, member] : top) hostNames.push_back(name);
  std::vector<std::string> names = shortNames(hostNames);
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    const Member& member = top[hostNames[i]];
    Entry entry;
    splitShortName(names[i], entry.name, entry.ext);
    entry.folder = member.folder;
    entry.size = member.size;
    entry.stamp = stampOf(member.mtime);
    disk.entries.push_back(entry);
  }
  return disk;
}

#else

Disk readArchive(const std::string& path, const std::string&) {
  throw Error(path + ": katuva was built without libarchive: cannot read ISO or ZIP images");
}

#endif

}  // namespace katuva
