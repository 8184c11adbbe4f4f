// CD images and archives read with libarchive: ISO 9660 images, ZIP archives and every other
// archive format libarchive reads (7z, tar, cpio, CAB, LHA, RAR, xar, ar), each also inside any
// compression libarchive reads, and single compressed files (.gz, .xz, .bz2, .zst, ...).
//
// An archive member that is itself a disk image by its bytes (or an archive holding disk
// images) becomes disks of its own (members.h); an archive of ordinary files is one disk: the
// top level, the folders of deeper paths as <DIR> entries, no bytes free. An ISO image is
// labelled with its volume identifier, an archive with its file name. A single compressed file
// is read as the disk image inside it.
#include <algorithm>
#include <ctime>
#include <map>

#include "katuva/error.h"
#include "katuva/kinds.h"
#include "katuva/names.h"

#ifdef KATUVA_WITH_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>

#include "katuva/kinds/members.h"
#endif

namespace katuva {

namespace {

// What a walk over an archive does with it.
struct Walk {
  std::string path;             // the archive file
  std::string label;            // the label of the disk of its ordinary files
  bool membersAsDisks = false;  // members that are disk images become disks (not on a CD)
  bool single = false;          // a compressed file: its one stream is a member of its own
  std::string singleName;       // that member's name (the file's name less the compression's)
};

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

// The reader of a walk: every format and compression libarchive reads; a single compressed
// stream as the one member of a "raw" archive.
archive* newReader(const Walk& walk) {
  archive* reader = archive_read_new();
  archive_read_support_filter_all(reader);
  archive_read_support_format_all(reader);
  if (walk.single) archive_read_support_format_raw(reader);
  return reader;
}

// The one disk of an archive's ordinary files: its top level, no bytes free.
Disk topLevelDisk(const Walk& walk, std::map<std::string, Member>& top) {
  Disk disk;
  disk.source = walk.path;
  disk.label = walk.label;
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

// The disks of the disk images among an archive's members, with a note naming its ordinary
// files, which are left out.
std::vector<Disk> imageDisks(const Walk& walk, std::vector<Disk> images,
                             const std::map<std::string, Member>& top) {
  if (!top.empty()) {
    std::string names;
    std::size_t shown = 0;
    for (const auto& [name, member] : top) {
      if (shown++ < 5) names += (names.empty() ? "" : ", ") + name;
    }
    if (top.size() > 5) names += " and " + std::to_string(top.size() - 5) + " more";
    images.front().notes.push_back(walk.path + ": " + std::to_string(top.size()) +
                                   (top.size() == 1 ? " name" : " names") +
                                   " beside its disk images left out (" + names + ")");
  }
  return images;
}

// Reads an archive, a CD image or a compressed file as its disks.
std::vector<Disk> walkArchive(const Walk& walk, const Options& options) {
  archive* reader = newReader(walk);
  std::map<std::string, Member> top;
  std::vector<Disk> images;
  bool single = false;
  int rc = archive_read_open_filename(reader, walk.path.c_str(), 65536);
  archive_entry* item = nullptr;
  try {
    while (rc == ARCHIVE_OK && (rc = archive_read_next_header(reader, &item)) == ARCHIVE_OK) {
      single = archive_format(reader) == ARCHIVE_FORMAT_RAW;
      const std::string name =
          single ? walk.singleName : relativePath(archive_entry_pathname(item));
      if ((walk.membersAsDisks || single) &&
          memberAsDisks(reader, item, walk.path, name, options, images)) {
        continue;
      }
      if (single) break;
      noteMember(item, top);
      rc = archive_read_data_skip(reader);
    }
  } catch (...) {
    archive_read_free(reader);
    throw;
  }
  std::string problem = archive_error_string(reader) != nullptr ? archive_error_string(reader) : "";
  archive_read_free(reader);
  if (single && images.empty()) {
    throw Error(walk.path + ": a compressed file that holds neither a disk image nor an archive",
                options.archiveDepth > 0 ? ErrorKind::NotThisKind : ErrorKind::Damaged);
  }
  if (!single && rc != ARCHIVE_EOF) {
    throw Error(walk.path + ": cannot be read as an archive or CD image" +
                    (problem.empty() ? std::string() : " (" + problem + ")"),
                ErrorKind::Damaged);
  }
  if (!images.empty()) return imageDisks(walk, std::move(images), top);
  if (walk.membersAsDisks && options.archiveDepth > 0) {
    // inside another archive, an archive of ordinary files is one of its files
    throw Error(walk.path + ": an archive of ordinary files", ErrorKind::NotThisKind);
  }
  return {topLevelDisk(walk, top)};
}

#else

std::vector<Disk> walkArchive(const Walk& walk, const Options&) {
  throw missingTool(
      walk.path + ": katuva was built without libarchive: cannot read ISO or ZIP images",
      "libarchive", "libarchive-dev");
}

#endif

// Where the volume identifier stands in an ISO 9660 volume descriptor, and its length.
constexpr std::size_t kVolumeIdAt = 40;
constexpr std::size_t kVolumeIdLength = 32;

// The extensions compressed files go by, lower case.
constexpr const char* kCompressedExtensions[] = {"gz",  "xz",  "bz2",  "zst", "z",   "lz",
                                                 "lz4", "lzo", "lzma", "bz",  "zstd"};

// The file name of a path, without its folder.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `name` without its last extension ("disk.img.gz" gives "disk.img"); a leading dot is no
// extension.
std::string withoutExtension(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// True when `name` ends in the extension of a compression.
bool compressedName(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(kCompressedExtensions), std::end(kCompressedExtensions), ext) !=
         std::end(kCompressedExtensions);
}

// The label of an archive from its file name: "games.zip", "games.tar.gz" and "games.tgz" give
// GAMES.
std::string archiveLabel(const std::string& path) {
  std::string name = baseName(path);
  if (compressedName(name)) name = withoutExtension(name);
  return labelFromName(withoutExtension(name));
}

// The walk of an archive whose members may be disk images.
Walk archiveWalk(const Probe& probe) {
  Walk walk;
  walk.path = probe.source;
  walk.label = archiveLabel(probe.source);
  walk.membersAsDisks = true;
  return walk;
}

// True when `magic` stands at byte `at` of the probe's first bytes.
bool bytesAt(const Probe& probe, std::size_t at, const std::string& magic) {
  return probe.head.size() >= at + magic.size() && probe.head.compare(at, magic.size(), magic) == 0;
}

}  // namespace

namespace kinds {

bool testIso9660(const Probe& probe) {
  return probe.volumeDescriptor.size() >= 6 && probe.volumeDescriptor.compare(1, 5, "CD001") == 0;
}

std::vector<Disk> readIso9660(const Probe& probe, const Options& options) {
  const std::string id = probe.volumeDescriptor.size() > kVolumeIdAt
                             ? probe.volumeDescriptor.substr(kVolumeIdAt, kVolumeIdLength)
                             : "";
  Walk walk;
  walk.path = probe.source;
  walk.label = labelFromName(id);
  return walkArchive(walk, options);
}

bool testZip(const Probe& probe) {
  return probe.startsWith("PK\x03\x04") || probe.startsWith("PK\x05\x06");
}

// The label is the file name without folder and extension.
std::vector<Disk> readZip(const Probe& probe, const Options& options) {
  return walkArchive(archiveWalk(probe), options);
}

// 7z, RAR (4 and 5), CAB, LHA/LZH, tar (POSIX and GNU), cpio (odc, newc, crc, binary), xar
// and ar, each known by the mark its format begins with.
bool testArchive(const Probe& probe) {
  const std::string head = probe.head;
  const bool lha = head.size() >= 7 && head[2] == '-' && head[3] == 'l' &&
                   (head[4] == 'h' || head[4] == 'z') && head[6] == '-';
  return probe.startsWith("7z\xBC\xAF\x27\x1C") || probe.startsWith("Rar!\x1A\x07") ||
         probe.startsWith(std::string("MSCF\0\0\0\0", 8)) || lha || bytesAt(probe, 257, "ustar") ||
         probe.startsWith("070707") || probe.startsWith("070701") || probe.startsWith("070702") ||
         probe.startsWith("\xC7\x71") || probe.startsWith("\x71\xC7") || probe.startsWith("xar!") ||
         probe.startsWith("!<arch>\n");
}

std::vector<Disk> readArchive(const Probe& probe, const Options& options) {
  return walkArchive(archiveWalk(probe), options);
}

// gzip, bzip2, xz, zstd, lzip, lz4, lzop and compress (.Z), known by their marks.
bool testCompressed(const Probe& probe) {
  return probe.startsWith("\x1F\x8B") || probe.startsWith("BZh") ||
         probe.startsWith(std::string("\xFD"
                                      "7zXZ\0",
                                      6)) ||
         probe.startsWith("\x28\xB5\x2F\xFD") || probe.startsWith("LZIP") ||
         probe.startsWith("\x04\x22\x4D\x18") || probe.startsWith("\x89LZO") ||
         probe.startsWith("\x1F\x9D");
}

// A compressed archive (tar.gz) is read as the archive; a compressed disk image as the image,
// its label from the image or else the file name ("win31d1.ima.gz" gives WIN31D1).
std::vector<Disk> readCompressed(const Probe& probe, const Options& options) {
  Walk walk = archiveWalk(probe);
  walk.single = true;
  const std::string name = baseName(probe.source);
  walk.singleName = compressedName(name) ? withoutExtension(name) : name + ".raw";
  return walkArchive(walk, options);
}

}  // namespace kinds

}  // namespace katuva
