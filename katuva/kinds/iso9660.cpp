// ISO 9660 CD images read by katuva itself: every file and folder in DIR /S order, under the
// Rock Ridge name when the image has one (made into an 8.3 name as host names are), else the ISO
// name without its version; the date and time each directory record holds, as recorded (its
// offset from Greenwich is not applied, so the listing is the same in every time zone); no
// bytes free; labelled with the volume identifier.
//
// The primary volume descriptor (sector 16) gives the logical block size (offset 128), the
// volume's blocks (80), the volume identifier (40, 32 bytes) and the root's directory record
// (156). A directory record: its length (0), extent (2) and data length (10), both in
// little-endian first, date and time (18: years since 1900, month, day, hour, minute, second,
// offset), flags (25: 1 hidden, 2 folder, 128 more extents follow), name length (32) and name
// (33), then after a pad byte the System Use area with the Rock Ridge entries: NM (the name),
// CE (where the area goes on), CL and RE (a folder moved to keep the tree 8 levels deep).
#include "katuva/kinds/iso9660.h"

#include <algorithm>
#include <set>
#include <vector>

#include "katuva/error.h"
#include "katuva/kinds.h"
#include "katuva/names.h"

namespace katuva {

namespace {

constexpr std::uint64_t kDescriptorAt = 16 * 2048;    // the primary volume descriptor
constexpr std::uint64_t kMostFolderBytes = 64 << 20;  // far more than any CD folder holds
constexpr int kMostDepth = 64;                        // folders are not followed deeper
constexpr int kMostContinuations = 16;                // CE areas followed for one record

// A little-endian field of `size` bytes at `at` (0 past the end).
std::uint32_t le(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = value << 8 | (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u);
  }
  return value;
}

// One directory record as the walk needs it.
struct Record {
  std::string name;          // the Rock Ridge name, else the ISO name without ";1"
  std::uint32_t extent = 0;  // first block
  std::uint64_t size = 0;    // bytes (of all its extents)
  Stamp stamp;               // as recorded
  bool folder = false;
  bool hidden = false;
  bool moreExtents = false;  // the file goes on in the next record
  bool relocated = false;    // RE: a folder moved from elsewhere, listed where its CL stands
};

// The walk over the image's folders.
class IsoWalk {
 public:
  IsoWalk(const ByteSource& bytes, std::uint32_t blockBytes, Disk& disk)
      : bytes_(bytes), blockBytes_(blockBytes), disk_(disk) {}

  // Lists the folder whose records are at `extent` (`size` bytes) as the disk's `parent`, then
  // the folders in it.
  void readFolder(std::uint32_t extent, std::uint64_t size, const std::string& parent, int depth) {
    if (!seen_.insert(extent).second) {
      noteDamage(parent, "a folder that holds itself (a loop)");
      return;
    }
    std::vector<Record> records = folderRecords(extent, size, parent);
    std::vector<std::string> hostNames;
    for (const Record& record : records) hostNames.push_back(record.name);
    const std::vector<std::string> names = shortNames(hostNames);
    std::vector<std::pair<const Record*, std::string>> below;
    for (std::size_t i = 0; i < records.size(); ++i) {
      Entry entry;
      splitShortName(names[i], entry.name, entry.ext);
      entry.folder = records[i].folder;
      entry.hidden = records[i].hidden;
      entry.parent = parent;
      entry.size = entry.folder ? 0 : records[i].size;
      entry.stamp = records[i].stamp;
      disk_.entries.push_back(entry);
      if (entry.folder)
        below.emplace_back(&records[i], (parent.empty() ? "" : parent + "\\") + names[i]);
    }
    for (const auto& [record, path] : below) {
      if (depth + 1 >= kMostDepth) {
        noteDamage(path, "folders nested deeper than any CD holds");
        continue;
      }
      readFolder(record->extent, record->size, path, depth + 1);
    }
  }

  std::uint64_t damage = 0;         // records or folders that do not look like ISO 9660
  std::string firstDamage;          // the first of them
  std::uint64_t blocksPastEnd = 0;  // blocks of folders past the end of the image

 private:
  void noteDamage(const std::string& where, const std::string& what) {
    if (damage++ == 0) firstDamage = (where.empty() ? "the root folder" : where) + ": " + what;
  }

  // The Rock Ridge entries of a System Use area (and the areas CE continues it in): the name
  // of NM, the target block of CL, whether RE stands.
  void systemUse(std::string_view area, Record& record, std::uint32_t& childLink, int hops) {
    std::string name;
    bool named = false;
    for (std::size_t at = 0; at + 4 <= area.size();) {
      const std::size_t length = static_cast<unsigned char>(area[at + 2]);
      if (length < 4 || at + length > area.size()) break;
      const std::string_view entry = area.substr(at, length);
      const std::string_view signature = entry.substr(0, 2);
      if (signature == "NM" && length >= 5) {
        const unsigned flags = static_cast<unsigned char>(entry[4]);
        if ((flags & 0x06) == 0) name += std::string(entry.substr(5));  // not "." or ".."
        named = true;
      } else if (signature == "CL" && length >= 12) {
        childLink = le(entry, 4, 4);
      } else if (signature == "RE") {
        record.relocated = true;
      } else if (signature == "CE" && length >= 28 && hops < kMostContinuations) {
        const std::uint64_t where = std::uint64_t{le(entry, 4, 4)} * blockBytes_ + le(entry, 12, 4);
        const std::string more =
            bytes_.read(where, std::min<std::uint32_t>(le(entry, 20, 4), 65536));
        Record continued = record;
        systemUse(more, continued, childLink, hops + 1);
        name += continued.name;
        named = named || !continued.name.empty();
        record.relocated = record.relocated || continued.relocated;
      }
      at += length;
    }
    if (named) record.name = name;
  }

  // The records of a folder, "." and ".." and relocated folders left out, the extents of one
  // file joined.
  std::vector<Record> folderRecords(std::uint32_t extent, std::uint64_t size,
                                    const std::string& parent) {
    std::vector<Record> records;
    if (size > kMostFolderBytes) {
      noteDamage(parent, "a folder of " + std::to_string(size) + " bytes");
      return records;
    }
    const std::uint64_t start = std::uint64_t{extent} * blockBytes_;
    const std::string data = bytes_.read(start, static_cast<std::size_t>(size));
    if (data.size() < size) blocksPastEnd += (size - data.size() + blockBytes_ - 1) / blockBytes_;
    bool continuing = false;  // the last record said more extents follow
    for (std::size_t at = 0; at < data.size();) {
      const std::size_t length = static_cast<unsigned char>(data[at]);
      if (length == 0) {  // no record starts here: on to the next block
        at = (at / blockBytes_ + 1) * blockBytes_;
        continue;
      }
      const std::size_t nameLength =
          at + 33 <= data.size() ? static_cast<unsigned char>(data[at + 32]) : 0;
      if (length < 34 || at + length > data.size() || 33 + nameLength > length) {
        noteDamage(parent, "a directory record of " + std::to_string(length) + " bytes at byte " +
                               std::to_string(start + at));
        break;
      }
      const std::string_view raw(data.data() + at, length);
      at += length;
      const std::string_view isoName = raw.substr(33, nameLength);
      if (isoName == std::string_view("\0", 1) || isoName == "\x01") continue;  // "." and ".."
      Record record;
      record.extent = le(raw, 2, 4);
      record.size = le(raw, 10, 4);
      const unsigned flags = static_cast<unsigned char>(raw[25]);
      record.folder = (flags & 0x02) != 0;
      record.hidden = (flags & 0x01) != 0;
      record.moreExtents = (flags & 0x80) != 0;
      record.stamp =
          Stamp{1900 + static_cast<unsigned char>(raw[18]), static_cast<unsigned char>(raw[19]),
                static_cast<unsigned char>(raw[20]), static_cast<unsigned char>(raw[21]),
                static_cast<unsigned char>(raw[22])};
      record.name = std::string(isoName.substr(0, isoName.find(';')));
      if (!record.folder && !record.name.empty() && record.name.back() == '.')
        record.name.pop_back();
      std::uint32_t childLink = 0;
      const std::size_t useAt = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
      if (useAt < length) systemUse(raw.substr(useAt), record, childLink, 0);
      if (record.relocated) continue;  // listed where its CL entry stands
      if (childLink != 0) {
        record.folder = true;
        const std::string self = bytes_.read(std::uint64_t{childLink} * blockBytes_, 34);
        record.extent = childLink;
        record.size = le(self, 10, 4);
      }
      if (continuing && !records.empty() && records.back().name == record.name) {
        records.back().size += record.size;
        records.back().moreExtents = record.moreExtents;
      } else {
        records.push_back(record);
      }
      continuing = record.moreExtents;
    }
    return records;
  }

  const ByteSource& bytes_;
  std::uint32_t blockBytes_;
  Disk& disk_;
  std::set<std::uint32_t> seen_;  // extents of the folders read
};

}  // namespace

Disk readIsoVolume(const ByteSource& bytes, const std::string& source) {
  const std::string descriptor = bytes.read(kDescriptorAt, 2048);
  if (descriptor.size() < 190 || descriptor.compare(1, 5, "CD001") != 0) {
    throw Error(source + ": no ISO 9660 volume descriptor", ErrorKind::NotThisKind);
  }
  const std::uint32_t blockBytes = le(descriptor, 128, 2);
  if (blockBytes < 512 || blockBytes > 2048 || (blockBytes & (blockBytes - 1)) != 0) {
    throw Error(
        source + ": an ISO 9660 image with blocks of " + std::to_string(blockBytes) + " bytes",
        ErrorKind::Damaged);
  }
  Disk disk;
  disk.source = source;
  disk.label = labelFromName(descriptor.substr(40, 32));
  const std::string_view root = std::string_view(descriptor).substr(156, 34);
  IsoWalk walk(bytes, blockBytes, disk);
  walk.readFolder(le(root, 2, 4), le(root, 10, 4), "", 0);
  const std::uint64_t described = std::uint64_t{le(descriptor, 80, 4)} * blockBytes;
  if (bytes.size() < described) {
    std::string doubt = source + ": the image has " + std::to_string(bytes.size()) +
                        " bytes where its volume descriptor describes " +
                        std::to_string(described) + ": it is cut short";
    if (walk.blocksPastEnd > 0) {
      doubt += ", and the entries in the " + std::to_string(walk.blocksPastEnd) +
               " blocks of its folders past its end are not listed";
    }
    disk.doubts.push_back(doubt);
  }
  if (walk.damage > 0) {
    disk.doubts.push_back(source + ": " + walk.firstDamage + ": the image is damaged");
  }
  return disk;
}

namespace kinds {

bool testIso9660(const Probe& probe) {
  return probe.volumeDescriptor.size() >= 6 && probe.volumeDescriptor.compare(1, 5, "CD001") == 0;
}

std::vector<Disk> readIso9660(const Probe& probe, const Options&) {
  const FileSource bytes(probe.source, probe.source);
  return {readIsoVolume(bytes, probe.source)};
}

}  // namespace kinds

}  // namespace katuva
