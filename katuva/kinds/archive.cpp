// Archives read with libarchive: ZIP archives and every other archive format libarchive reads
// (7z, tar, cpio, CAB, LHA, RAR, xar, ar), each also inside any compression libarchive reads,
// and single compressed files (.gz, .xz, .bz2, .zst, ...). ISO 9660 images are read by katuva
// itself (iso9660.cpp).
//
// An archive member that is itself a disk image by its bytes (or an archive holding disk
// images) becomes disks of its own (members.h); an archive of ordinary files is one disk of
// every member, in DIR /S order (the top level first, then each folder's members, folders known
// only from deeper paths listed as <DIR>), no bytes free, labelled with the archive's file
// name. Member names may be in any encoding (a UTF-8 one is read in a UTF-8 locale); a member
// libarchive warns about is read all the same. A ZIP member's time is the DOS date and time the
// archive keeps for it, whatever TZ says. A single compressed file is read as the disk image
// inside it.
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <ctime>
#include <map>

#include "katuva/bytes.h"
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

// A folder of the archive: its members by name (byte order), each a file or a folder.
struct Node {
  bool folder = false;     // a folder, or a part of a deeper path
  std::uint64_t size = 0;  // bytes of a file
  Stamp stamp;             // of its member, or of the first member below a folder met in a path
  std::map<std::string, Node> children;  // a folder's members
};

// A member's path without a leading "./" or "/".
std::string relativePath(const char* raw) {
  std::string path = raw != nullptr ? raw : "";
  while (path.rfind("./", 0) == 0) path.erase(0, 2);
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  return path;
}

// A member's name as the archive holds it: in the locale's form, or (when that cannot be made)
// in UTF-8; null when neither.
const char* memberName(archive_entry* item) {
  const char* name = archive_entry_pathname(item);
  return name != nullptr ? name : archive_entry_pathname_utf8(item);
}

// Notes one member in the tree: each part of its path a folder, the last part the member. A
// name already noted keeps what its first member said.
void noteMember(archive_entry* item, const std::string& path, const Stamp& stamp, Node& root) {
  const mode_t type = archive_entry_filetype(item);
  if (type != AE_IFDIR && type != AE_IFREG) return;
  Node* folder = &root;
  std::size_t from = 0;
  while (from < path.size()) {
    std::size_t slash = path.find('/', from);
    const bool last = slash == std::string::npos || slash + 1 == path.size();
    const std::string name = path.substr(from, slash == std::string::npos ? slash : slash - from);
    from = slash == std::string::npos ? path.size() : slash + 1;
    if (name.empty() || name == "." || name == "..") continue;
    auto [place, fresh] = folder->children.try_emplace(name);
    Node& node = place->second;
    if (fresh) {
      node.folder = !last || type == AE_IFDIR;
      node.stamp = stamp;
      if (!node.folder) node.size = static_cast<std::uint64_t>(archive_entry_size(item));
    }
    if (!node.folder) return;
    folder = &node;
  }
}

// The disk's entries for the members of `folder` (listed as the disk's folder `parent`), then
// those of each folder in it: DIR /S order.
void listNode(const Node& folder, const std::string& parent, Disk& disk) {
  std::vector<std::string> hostNames;
  for (const auto& [name, node] : folder.children) hostNames.push_back(name);
  const std::vector<std::string> names = shortNames(hostNames);
  std::size_t i = 0;
  for (const auto& [name, node] : folder.children) {
    Entry entry;
    splitShortName(names[i++], entry.name, entry.ext);
    entry.folder = node.folder;
    entry.hidden = name[0] == '.';
    entry.parent = parent;
    entry.size = node.size;
    entry.stamp = node.stamp;
    disk.entries.push_back(entry);
  }
  i = 0;
  for (const auto& [name, node] : folder.children) {
    const std::string& shortName = names[i++];
    if (node.folder) listNode(node, (parent.empty() ? "" : parent + "\\") + shortName, disk);
  }
}

// ZIP's DOS date and time fields of every member, by the name as its central directory holds it
// (none when the archive is no ZIP or its central directory cannot be found). libarchive turns
// them into a time in the local zone, or takes a member's UTC time field instead, so the DOS
// fields themselves come from here: the listing shows them whatever TZ says.
std::map<std::string, Stamp> zipStamps(const std::string& path) {
  std::map<std::string, Stamp> stamps;
  const FileSource bytes(path, path);
  const std::uint64_t size = bytes.size();
  if (bytes.read(0, 4) != "PK\x03\x04" && bytes.read(0, 4) != "PK\x05\x06") return stamps;
  const std::uint64_t tailAt = size > 65557 ? size - 65557 : 0;
  const std::string tail = bytes.read(tailAt, static_cast<std::size_t>(size - tailAt));
  const std::size_t end = tail.rfind("PK\x05\x06");
  if (end == std::string::npos || end + 22 > tail.size()) return stamps;
  auto le = [](std::string_view b, std::size_t at, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t k = n; k-- > 0;) v = v << 8 | static_cast<unsigned char>(b[at + k]);
    return v;
  };
  std::uint64_t directoryBytes = le(tail, end + 12, 4);
  const bool zip64 = end >= 20 && tail.compare(end - 20, 4, "PK\x06\x07") == 0;
  if (directoryBytes == 0xFFFFFFFF && zip64) {
    const std::string record = bytes.read(le(tail, end - 12, 8), 56);  // the ZIP64 end record
    if (record.size() == 56 && record.compare(0, 4, "PK\x06\x06") == 0) {
      directoryBytes = le(record, 40, 8);
    }
  }
  // The directory ends where the end record (or the ZIP64 records before it) starts.
  std::uint64_t directoryEnd = tailAt + end;
  if (zip64 && le(tail, end - 12, 8) < directoryEnd) directoryEnd = le(tail, end - 12, 8);
  if (directoryBytes > directoryEnd || directoryBytes > (std::uint64_t{256} << 20)) return stamps;
  const std::string directory =
      bytes.read(directoryEnd - directoryBytes, static_cast<std::size_t>(directoryBytes));
  for (std::size_t at = 0; at + 46 <= directory.size();) {
    if (directory.compare(at, 4, "PK\x01\x02") != 0) break;
    const std::size_t nameBytes = le(directory, at + 28, 2), extra = le(directory, at + 30, 2),
                      comment = le(directory, at + 32, 2);
    if (at + 46 + nameBytes > directory.size()) break;
    const auto time = static_cast<int>(le(directory, at + 12, 2));
    const auto date = static_cast<int>(le(directory, at + 14, 2));
    stamps.try_emplace(
        directory.substr(at + 46, nameBytes),
        Stamp{1980 + (date >> 9), date >> 5 & 0x0F, date & 0x1F, time >> 11, time >> 5 & 0x3F});
    at += 46 + nameBytes + extra + comment;
  }
  return stamps;
}

// While it stands, this thread works in a UTF-8 locale (when the system has one): libarchive
// gives a UTF-8 member name (ZIP's UTF-8 flag) as it is instead of failing to turn it into the
// C locale's ASCII, and a name without the flag as its bytes.
class Utf8Names {
 public:
  Utf8Names() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (utf8_ != static_cast<locale_t>(0)) old_ = uselocale(utf8_);
  }
  ~Utf8Names() {
    if (utf8_ == static_cast<locale_t>(0)) return;
    uselocale(old_);
    freelocale(utf8_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t utf8_;
  locale_t old_ = static_cast<locale_t>(0);
};

// The reader of a walk: every format and compression libarchive reads; a single compressed
// stream as the one member of a "raw" archive.
archive* newReader(const Walk& walk) {
  archive* reader = archive_read_new();
  archive_read_support_filter_all(reader);
  archive_read_support_format_all(reader);
  if (walk.single) archive_read_support_format_raw(reader);
  return reader;
}

// The one disk of an archive's ordinary files: every member in DIR /S order, no bytes free.
Disk filesDisk(const Walk& walk, const Node& root) {
  Disk disk;
  disk.source = walk.path;
  disk.label = walk.label;
  listNode(root, "", disk);
  return disk;
}

// The disks of the disk images among an archive's members, with a note naming its ordinary
// files (at its top level), which are left out.
std::vector<Disk> imageDisks(const Walk& walk, std::vector<Disk> images, const Node& root) {
  const auto& top = root.children;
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

// Reads an archive or a compressed file as its disks.
std::vector<Disk> walkArchive(const Walk& walk, const Options& options) {
  const Utf8Names utf8;
  const std::map<std::string, Stamp> dosStamps = zipStamps(walk.path);
  archive* reader = newReader(walk);
  Node root;
  std::vector<Disk> images;
  bool single = false;
  std::size_t warned = 0, unnamed = 0;
  std::string firstWarning;
  int rc = archive_read_open_filename(reader, walk.path.c_str(), 65536);
  archive_entry* item = nullptr;
  try {
    while (rc == ARCHIVE_OK || rc == ARCHIVE_WARN) {
      rc = archive_read_next_header(reader, &item);
      if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) break;
      single = archive_format(reader) == ARCHIVE_FORMAT_RAW;
      const char* raw = memberName(item);
      if (rc == ARCHIVE_WARN && warned++ == 0) {
        const char* why = archive_error_string(reader);
        firstWarning = std::string(raw != nullptr ? raw : "?") + ": " + (why ? why : "warning");
      }
      if (raw == nullptr && !single) {
        ++unnamed;
        rc = archive_read_data_skip(reader);
        continue;
      }
      const std::string name = single ? walk.singleName : relativePath(raw);
      if ((walk.membersAsDisks || single) &&
          memberAsDisks(reader, item, walk.path, name, options, images)) {
        rc = ARCHIVE_OK;
        continue;
      }
      if (single) break;
      auto dos = dosStamps.find(raw);
      noteMember(
          item, name,
          dos != dosStamps.end() ? dos->second : host::localTimeOf(archive_entry_mtime(item)),
          root);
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
    throw Error(walk.path + ": cannot be read as an archive" +
                    (problem.empty() ? std::string() : " (" + problem + ")"),
                ErrorKind::Damaged);
  }
  if (!images.empty()) return imageDisks(walk, std::move(images), root);
  if (walk.membersAsDisks && options.archiveDepth > 0) {
    // inside another archive, an archive of ordinary files is one of its files
    throw Error(walk.path + ": an archive of ordinary files", ErrorKind::NotThisKind);
  }
  Disk disk = filesDisk(walk, root);
  if (warned > 0) {
    disk.warnings.push_back(walk.path + ": libarchive warned about " + std::to_string(warned) +
                            (warned == 1 ? " member" : " members") + " (the first, " +
                            firstWarning + "); read all the same");
  }
  if (unnamed > 0) {
    disk.warnings.push_back(walk.path + ": " + std::to_string(unnamed) +
                            (unnamed == 1 ? " member has" : " members have") +
                            " no name that can be read; left out");
  }
  return {disk};
}

#else

std::vector<Disk> walkArchive(const Walk& walk, const Options&) {
  throw missingTool(walk.path + ": katuva was built without libarchive: cannot read archives",
                    "libarchive", "libarchive-dev");
}

#endif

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
