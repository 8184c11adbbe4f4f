// ISO 9660 CD images and ZIP archives read with libarchive: the top level as one disk, the
// folders of deeper paths as <DIR> entries, no bytes free. An ISO image is labelled with its
// volume identifier, a ZIP archive with its file name.
#include <algorithm>
#include <ctime>
#include <map>

#include "katuva/error.h"
#include "katuva/kinds.h"
#include "katuva/names.h"

#ifdef KATUVA_WITH_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

namespace katuva {

namespace {

#ifdef KATUVA_WITH_LIBARCHIVE

// One top-level name of the archive with what its first member says of it.
struct Member {
  bool folder = false;     // a folder, or the first part of a deeper path
  std::uint64_t size = 0;  // bytes of a file
  time_t mtime = 0;        // modification time
};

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

// An ISO 9660 CD image or a ZIP archive as one disk: its top level, no bytes free.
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
                    (problem.empty() ? std::string() : " (" + problem + ")"),
                ErrorKind::Damaged);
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
    entry.stamp = host::localTimeOf(member.mtime);
    disk.entries.push_back(entry);
  }
  return disk;
}

#else

Disk readArchive(const std::string& path, const std::string&) {
  throw missingTool(path + ": katuva was built without libarchive: cannot read ISO or ZIP images",
                    "libarchive", "libarchive-dev");
}

#endif

// Where the volume identifier stands in an ISO 9660 volume descriptor, and its length.
constexpr std::size_t kVolumeIdAt = 40;
constexpr std::size_t kVolumeIdLength = 32;

}  // namespace

namespace kinds {

bool testIso9660(const Probe& probe) {
  return probe.volumeDescriptor.size() >= 6 && probe.volumeDescriptor.compare(1, 5, "CD001") == 0;
}

std::vector<Disk> readIso9660(const Probe& probe, const Options&) {
  const std::string id = probe.volumeDescriptor.size() > kVolumeIdAt
                             ? probe.volumeDescriptor.substr(kVolumeIdAt, kVolumeIdLength)
                             : "";
  return {readArchive(probe.source, labelFromName(id))};
}

bool testZip(const Probe& probe) {
  return probe.startsWith("PK\x03\x04") || probe.startsWith("PK\x05\x06");
}

// The label is the file name without folder and extension.
std::vector<Disk> readZip(const Probe& probe, const Options&) {
  const std::size_t slash = probe.source.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? probe.source : probe.source.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  const std::string label =
      labelFromName(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
  return {readArchive(probe.source, label)};
}

}  // namespace kinds

}  // namespace katuva
