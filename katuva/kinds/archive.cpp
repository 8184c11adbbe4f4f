// ZIP archives read with libarchive: every member as one disk, in DIR /S order (the top level
// first, then each folder's members, folders known only from deeper paths listed as <DIR>), no
// bytes free, labelled with the archive's file name.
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
#endif

namespace katuva {

namespace {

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

// A member's name as the archive holds it: in the locale's form, or (when that cannot be made,
// as for a UTF-8 name in the C locale) in UTF-8; null when neither.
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
  if (directoryBytes == 0xFFFFFFFF && end >= 20 && tail.compare(end - 20, 4, "PK\x06\x07") == 0) {
    const std::string record = bytes.read(le(tail, end - 12, 8), 56);  // the ZIP64 end record
    if (record.size() == 56 && record.compare(0, 4, "PK\x06\x06") == 0) {
      directoryBytes = le(record, 40, 8);
    }
  }
  const std::uint64_t endAt = tailAt + end;
  if (directoryBytes > endAt || directoryBytes > (std::uint64_t{256} << 20)) return stamps;
  // The directory ends where the end record (or the ZIP64 records before it) starts.
  std::uint64_t directoryEnd = endAt;
  if (end >= 20 && tail.compare(end - 20, 4, "PK\x06\x07") == 0) {
    const std::uint64_t zip64At = le(tail, end - 12, 8);
    if (zip64At < endAt) directoryEnd = zip64At;
  }
  if (directoryBytes > directoryEnd) return stamps;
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

// A ZIP archive as one disk: every member in DIR /S order, no bytes free. A member libarchive
// warns about is noted and the read goes on; a member without a name it can give is left out.
Disk readArchive(const std::string& path, const std::string& label) {
  const Utf8Names names;
  archive* reader = archive_read_new();
  archive_read_support_format_zip(reader);
  const std::map<std::string, Stamp> dosStamps = zipStamps(path);
  Node root;
  Disk disk;
  disk.source = path;
  disk.label = label;
  std::size_t warned = 0, unnamed = 0;
  std::string firstWarning;
  int rc = archive_read_open_filename(reader, path.c_str(), 65536);
  archive_entry* item = nullptr;
  while (rc == ARCHIVE_OK || rc == ARCHIVE_WARN) {
    rc = archive_read_next_header(reader, &item);
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) break;
    const char* name = memberName(item);
    if (rc == ARCHIVE_WARN && warned++ == 0) {
      const char* why = archive_error_string(reader);
      firstWarning = std::string(name != nullptr ? name : "?") + ": " + (why ? why : "warning");
    }
    if (name == nullptr) {
      ++unnamed;
    } else {
      auto dos = dosStamps.find(name);
      const Stamp stamp =
          dos != dosStamps.end() ? dos->second : host::localTimeOf(archive_entry_mtime(item));
      noteMember(item, relativePath(name), stamp, root);
    }
    rc = archive_read_data_skip(reader);
  }
  std::string problem = archive_error_string(reader) != nullptr ? archive_error_string(reader) : "";
  archive_read_free(reader);
  if (rc != ARCHIVE_EOF) {
    throw Error(path + ": cannot be read as a ZIP archive" +
                    (problem.empty() ? std::string() : " (" + problem + ")"),
                ErrorKind::Damaged);
  }
  listNode(root, "", disk);
  if (warned > 0) {
    disk.warnings.push_back(path + ": libarchive warned about " + std::to_string(warned) +
                            (warned == 1 ? " member" : " members") + " (the first, " +
                            firstWarning + "); read all the same");
  }
  if (unnamed > 0) {
    disk.warnings.push_back(path + ": " + std::to_string(unnamed) +
                            (unnamed == 1 ? " member has" : " members have") +
                            " no name that can be read; left out");
  }
  return disk;
}

#else

Disk readArchive(const std::string& path, const std::string&) {
  throw missingTool(path + ": katuva was built without libarchive: cannot read ZIP archives",
                    "libarchive", "libarchive-dev");
}

#endif

}  // namespace

namespace kinds {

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
