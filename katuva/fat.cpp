// FAT file systems read by katuva itself; see fat.h.
//
// The boot sector gives the layout: bytes per sector (offset 11), sectors per cluster (13),
// reserved sectors (14), FATs (16), root entries (17), total sectors (19, or 32 when 0), media
// byte (21), sectors per FAT (22, or on FAT32 36 with the flags of 40 and the root's cluster at
// 44). A disk of DOS 1 has no such fields: its FAT's first byte (the media byte) names one of four
// layouts. Clusters are numbered from 2; a FAT entry of 0 is a free cluster, the bad mark and the
// end marks lie at the top of the entry's range. A folder is a run of 32-byte entries: name (8),
// extension (3), attributes (11), the first cluster's high half on FAT32 (20), time (22), date
// (24), first cluster (26) and size (28); a first byte of 0 ends it, 0xE5 marks a deleted entry,
// attributes 0x0F a piece of a long name, 0x08 the volume label.
#include "katuva/fat.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

#include "katuva/error.h"

namespace katuva {

namespace {

// ---- the layout ---------------------------------------------------------------------------------

// The largest folder DOS makes: 65,536 entries of 32 bytes.
constexpr std::uint64_t kMostFolderBytes = 65536 * 32;
// Folders nested deeper than DOS's 64-character paths allow are not followed.
constexpr int kMostDepth = 32;
// Clusters below this are no data clusters.
constexpr std::uint32_t kFirstCluster = 2;

// A little-endian field of `size` bytes (1, 2 or 4) at `at`; 0 past the end.
std::uint32_t field(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = value << 8 | (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u);
  }
  return value;
}

bool powerOfTwo(std::uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

// The layout of a FAT file system.
struct Layout {
  std::uint32_t sectorBytes = 0;      // bytes per sector
  std::uint32_t clusterSectors = 0;   // sectors per cluster
  std::uint64_t fatStart = 0;         // first sector of the FAT in use
  std::uint64_t fatSectors = 0;       // sectors of one FAT
  std::uint64_t rootStart = 0;        // first sector of the root folder (FAT12, FAT16)
  std::uint32_t rootEntries = 0;      // entries of the root folder (FAT12, FAT16)
  std::uint32_t rootCluster = 0;      // first cluster of the root folder (FAT32)
  std::uint64_t dataStart = 0;        // first sector of cluster 2
  std::uint64_t totalSectors = 0;     // sectors of the file system
  std::uint32_t clusters = 0;         // data clusters, numbered 2 to clusters + 1
  int bits = 0;                       // FAT entry width: 12, 16 or 32
  std::uint32_t sectorsPerTrack = 0;  // geometry the boot sector gives (0 when none)
  std::uint32_t heads = 0;

  std::uint64_t clusterBytes() const { return std::uint64_t{sectorBytes} * clusterSectors; }
  std::uint64_t describedBytes() const { return totalSectors * sectorBytes; }
  std::uint32_t lastCluster() const { return clusters + kFirstCluster - 1; }
  // The first entry value that ends a chain (0xFF8, 0xFFF8, 0x0FFFFFF8); the one below is bad.
  std::uint32_t endMark() const { return bits == 12 ? 0xFF8 : bits == 16 ? 0xFFF8 : 0x0FFFFFF8; }
  // The byte where the data of `cluster` starts.
  std::uint64_t clusterAt(std::uint32_t cluster) const {
    return (dataStart + std::uint64_t{cluster - kFirstCluster} * clusterSectors) * sectorBytes;
  }
};

// The raw fields of a boot sector's parameter block.
struct BootFields {
  std::uint32_t sectorBytes, clusterSectors, reserved, fats, rootEntries, media, fatSectors;
  std::uint64_t totalSectors;
  std::uint32_t rootCluster = 0, flags = 0;
  bool fat32 = false;  // the 16-bit FAT size is 0: the FAT32 form of the block
  std::uint32_t sectorsPerTrack = 0, heads = 0;
};

// The layout the fields describe, or none when they make no sense for a FAT file system.
std::optional<Layout> layoutOf(const BootFields& f) {
  if (!powerOfTwo(f.sectorBytes) || f.sectorBytes < 128 || f.sectorBytes > 4096) return {};
  if (!powerOfTwo(f.clusterSectors) || f.clusterSectors > 128) return {};
  if (f.reserved == 0 || f.fats == 0 || f.fats > 4 || f.fatSectors == 0) return {};
  if (f.media != 0xF0 && f.media < 0xF8) return {};
  if (f.fat32 ? f.rootEntries != 0 : f.rootEntries == 0) return {};
  Layout l;
  l.sectorBytes = f.sectorBytes;
  l.clusterSectors = f.clusterSectors;
  l.fatSectors = f.fatSectors;
  l.rootEntries = f.rootEntries;
  l.totalSectors = f.totalSectors;
  l.sectorsPerTrack = f.sectorsPerTrack;
  l.heads = f.heads;
  const std::uint64_t rootSectors =
      (std::uint64_t{f.rootEntries} * 32 + f.sectorBytes - 1) / f.sectorBytes;
  l.rootStart = f.reserved + std::uint64_t{f.fats} * f.fatSectors;
  l.dataStart = l.rootStart + rootSectors;
  if (l.dataStart >= l.totalSectors) return {};
  const std::uint64_t clusters = (l.totalSectors - l.dataStart) / f.clusterSectors;
  l.bits = f.fat32 ? 32 : clusters < 4085 ? 12 : 16;
  if (!f.fat32 && clusters >= 65525) return {};
  // A FAT shorter than the clusters need bounds them, as DOS takes it.
  const std::uint64_t fatEntries = l.fatSectors * f.sectorBytes * 8 / l.bits;
  if (clusters == 0 || fatEntries < 3) return {};
  l.clusters = static_cast<std::uint32_t>(
      std::min<std::uint64_t>({clusters, fatEntries - kFirstCluster, 0x0FFFFFF5}));
  std::uint32_t active = 0;
  if (f.fat32) {
    if (f.rootCluster < kFirstCluster || f.rootCluster > l.lastCluster()) return {};
    l.rootCluster = f.rootCluster;
    if ((f.flags & 0x80) != 0) active = f.flags & 0x0F;  // mirroring off: one FAT in use
    if (active >= f.fats) return {};
  }
  l.fatStart = f.reserved + std::uint64_t{active} * f.fatSectors;
  return l;
}

// The layout a boot sector's parameter block gives, or none.
std::optional<Layout> bootLayout(std::string_view boot) {
  if (boot.size() < 64) return {};
  BootFields f{};
  f.sectorBytes = field(boot, 11, 2);
  f.clusterSectors = field(boot, 13, 1);
  f.reserved = field(boot, 14, 2);
  f.fats = field(boot, 16, 1);
  f.rootEntries = field(boot, 17, 2);
  f.totalSectors = field(boot, 19, 2) != 0 ? field(boot, 19, 2) : field(boot, 32, 4);
  f.media = field(boot, 21, 1);
  f.fatSectors = field(boot, 22, 2);
  f.sectorsPerTrack = field(boot, 24, 2);
  f.heads = field(boot, 26, 2);
  if (f.fatSectors == 0) {
    f.fat32 = true;
    f.fatSectors = field(boot, 36, 4);
    f.flags = field(boot, 40, 2);
    f.rootCluster = field(boot, 44, 4);
  }
  return layoutOf(f);
}

// The layouts of DOS 1's floppies, which carry no parameter block: told by the media byte that
// starts their FAT (sector 2, 512 bytes in).
std::optional<Layout> dos1Layout(std::string_view head) {
  struct Old {
    unsigned media;
    std::uint32_t clusterSectors, rootEntries, totalSectors, fatSectors, sectorsPerTrack, heads;
  };
  static constexpr Old kOld[] = {{0xFE, 1, 64, 320, 1, 8, 1},    // 160 KB
                                 {0xFC, 1, 64, 360, 2, 9, 1},    // 180 KB
                                 {0xFF, 2, 112, 640, 1, 8, 2},   // 320 KB
                                 {0xFD, 2, 112, 720, 2, 9, 2}};  // 360 KB
  if (head.size() < 515 || (field(head, 0, 1) != 0xE9 && field(head, 0, 1) != 0xEB)) return {};
  if (field(head, 513, 2) != 0xFFFF) return {};
  for (const Old& old : kOld) {
    if (field(head, 512, 1) != old.media) continue;
    BootFields f{512,
                 old.clusterSectors,
                 1,
                 2,
                 old.rootEntries,
                 old.media,
                 old.fatSectors,
                 old.totalSectors};
    f.sectorsPerTrack = old.sectorsPerTrack;
    f.heads = old.heads;
    return layoutOf(f);
  }
  return {};
}

std::optional<Layout> layoutFrom(std::string_view head) {
  std::optional<Layout> layout = bootLayout(head);
  return layout ? layout : dos1Layout(head);
}

// ---- the FAT ------------------------------------------------------------------------------------

// The FAT in use, read in blocks as its entries are asked for.
class FatTable {
 public:
  FatTable(const ByteSource& bytes, const Layout& layout) : bytes_(bytes), layout_(layout) {}

  // The entry of `cluster`, or none when its bytes lie past the end of the image.
  std::optional<std::uint32_t> entry(std::uint32_t cluster) {
    const int bits = layout_.bits;
    const std::uint64_t at = std::uint64_t{cluster} * bits / 8;
    std::uint32_t value = 0;
    for (int i = bits == 12 ? 1 : bits / 8 - 1; i >= 0; --i) {
      const int b = byteAt(at + static_cast<std::uint64_t>(i));
      if (b < 0) return {};
      value = value << 8 | static_cast<std::uint32_t>(b);
    }
    if (bits == 12) return (cluster % 2 == 1 ? value >> 4 : value) & 0xFFF;
    return bits == 32 ? value & 0x0FFFFFFF : value;
  }

 private:
  static constexpr std::uint64_t kBlock = 1 << 16;  // bytes read at a time
  static constexpr std::size_t kMostBlocks = 64;    // blocks kept

  // The byte at `at` of the FAT, -1 past the end of the image.
  int byteAt(std::uint64_t at) {
    const std::uint64_t index = at / kBlock;
    if (last_ == nullptr || lastIndex_ != index) {
      auto found = blocks_.find(index);
      if (found == blocks_.end()) {
        if (blocks_.size() >= kMostBlocks) blocks_.clear();
        const std::uint64_t fatBytes = layout_.fatSectors * layout_.sectorBytes;
        const std::uint64_t from = index * kBlock;
        const std::size_t count =
            from < fatBytes ? static_cast<std::size_t>(std::min(kBlock, fatBytes - from)) : 0;
        found =
            blocks_
                .emplace(index, bytes_.read(layout_.fatStart * layout_.sectorBytes + from, count))
                .first;
      }
      last_ = &found->second;
      lastIndex_ = index;
    }
    const std::uint64_t within = at % kBlock;
    return within < last_->size() ? static_cast<unsigned char>((*last_)[within]) : -1;
  }

  const ByteSource& bytes_;
  const Layout& layout_;
  std::map<std::uint64_t, std::string> blocks_;  // blocks read, by their number
  const std::string* last_ = nullptr;            // the block read last
  std::uint64_t lastIndex_ = 0;                  // its number
};

// What the FAT says of the clusters: how many are free and how many in use (not free, not bad).
// Entries past the end of the image count as neither.
struct FatCounts {
  std::uint64_t free = 0;
  std::uint64_t used = 0;
};

FatCounts countClusters(FatTable& fat, const Layout& layout) {
  FatCounts counts;
  const std::uint32_t bad = layout.endMark() - 1;
  for (std::uint32_t c = kFirstCluster; c <= layout.lastCluster(); ++c) {
    std::optional<std::uint32_t> value = fat.entry(c);
    if (!value) break;  // the rest of the FAT is past the end of the image too
    if (*value == 0) {
      ++counts.free;
    } else if (*value != bad) {
      ++counts.used;
    }
  }
  return counts;
}

// ---- the folders --------------------------------------------------------------------------------

// The bytes of one folder and how reading them ended.
struct FolderBytes {
  std::string bytes;           // its entries, 32 bytes each
  std::uint64_t clusters = 0;  // clusters of its chain read
  std::uint64_t pastEnd = 0;   // its sectors past the end of the image, not read
  std::string broken;          // why its chain broke off ("" when it ended as it should)
};

// The name of an entry as DIR shows it, "NAME.EXT".
std::string shownName(const Entry& entry) {
  return entry.ext.empty() ? entry.name : entry.name + "." + entry.ext;
}

// A field of a directory entry without its trailing blanks.
std::string trimmedField(std::string_view raw) {
  std::size_t end = raw.find_last_not_of(' ');
  return std::string(raw.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The walk over every folder of the file system, the root first and each folder's subfolders
// after its own entries, depth first: DIR /S order.
class FolderWalk {
 public:
  FolderWalk(const ByteSource& bytes, const Layout& layout, FatTable& fat, Disk& disk)
      : bytes_(bytes), layout_(layout), fat_(fat), disk_(disk) {}

  // Reads the root folder and every folder below it into the disk.
  void walk() {
    FolderBytes root = layout_.bits == 32 ? chainBytes(layout_.rootCluster) : rootBytes();
    noteFolder("", root);
    readFolder(root.bytes, "", 0, true);
  }

  std::uint64_t neededClusters = 0;  // clusters the files and folders found take
  std::uint64_t badEntries = 0;      // entries no DOS writes
  std::string firstBad;              // what is wrong with the first of them, and where
  std::uint64_t sectorsPastEnd = 0;  // sectors of folders past the end of the image
  std::string firstBroken;           // the first folder whose chain broke off, and why
  std::uint64_t brokenFolders = 0;   // folders whose chain broke off

 private:
  // The root folder of FAT12 and FAT16: its own sectors after the FATs.
  FolderBytes rootBytes() {
    FolderBytes folder;
    const std::uint64_t want = std::uint64_t{layout_.rootEntries} * 32;
    const std::uint64_t at = layout_.rootStart * layout_.sectorBytes;
    folder.bytes = bytes_.read(at, static_cast<std::size_t>(want));
    if (folder.bytes.size() < want) {
      folder.pastEnd = (want - folder.bytes.size() + layout_.sectorBytes - 1) / layout_.sectorBytes;
    }
    return folder;
  }

  // A folder kept in the clusters of a chain from `first`.
  FolderBytes chainBytes(std::uint32_t first) {
    FolderBytes folder;
    std::uint32_t cluster = first;
    while (true) {
      if (!seenClusters_.insert(cluster).second) {
        folder.broken = "its clusters run into a folder read before (a loop)";
        return folder;
      }
      ++folder.clusters;
      const std::uint64_t want = layout_.clusterBytes();
      std::string part = bytes_.read(layout_.clusterAt(cluster), static_cast<std::size_t>(want));
      if (part.size() < want) {
        folder.pastEnd += (want - part.size() + layout_.sectorBytes - 1) / layout_.sectorBytes;
      }
      folder.bytes += part;
      if (folder.bytes.size() >= kMostFolderBytes) {
        folder.broken = "it runs on past the 65536 entries a folder holds";
        return folder;
      }
      std::optional<std::uint32_t> next = fat_.entry(cluster);
      if (!next) return folder;  // the FAT is past the end of the image: said once for the image
      if (*next >= layout_.endMark()) return folder;
      if (*next < kFirstCluster || *next > layout_.lastCluster()) {
        folder.broken = "its chain of clusters breaks off at cluster " + std::to_string(cluster);
        return folder;
      }
      cluster = *next;
    }
  }

  // Counts what reading a folder found: its clusters, its sectors past the end, a broken chain.
  void noteFolder(const std::string& path, const FolderBytes& folder) {
    neededClusters += folder.clusters;
    sectorsPastEnd += folder.pastEnd;
    if (!folder.broken.empty() && brokenFolders++ == 0) {
      firstBroken =
          (path.empty() ? "the root folder" : "the folder " + path) + ": " + folder.broken;
    }
  }

  // Notes an entry no DOS writes.
  void bad(const std::string& where, const Entry& entry, const std::string& what) {
    if (badEntries++ == 0) {
      firstBad = (where.empty() ? "" : where + "\\") + shownName(entry) + ": " + what;
    }
  }

  // What is wrong with an entry's date and time, "" when nothing.
  static std::string stampFault(std::uint32_t date, std::uint32_t time) {
    if (date != 0) {
      const std::uint32_t month = date >> 5 & 0x0F, day = date & 0x1F;
      if (month < 1 || month > 12) return "month " + std::to_string(month) + " in its date";
      if (day < 1) return "day 0 in its date";
    }
    if (time != 0) {
      const std::uint32_t hour = time >> 11, minute = time >> 5 & 0x3F, seconds = (time & 0x1F) * 2;
      if (hour > 23) return "hour " + std::to_string(hour) + " in its time";
      if (minute > 59) return "minute " + std::to_string(minute) + " in its time";
      if (seconds > 59) return "second " + std::to_string(seconds) + " in its time";
    }
    return "";
  }

  // The entries of one folder, then the folders below it. `root`: the label is taken from it.
  void readFolder(const std::string& bytes, const std::string& path, int depth, bool root) {
    std::vector<std::pair<std::string, std::uint32_t>> below;  // subfolders: path, first cluster
    for (std::size_t at = 0; at + 32 <= bytes.size(); at += 32) {
      std::string_view raw(bytes.data() + at, 32);
      const unsigned first = static_cast<unsigned char>(raw[0]);
      const unsigned attributes = static_cast<unsigned char>(raw[11]);
      if (first == 0x00) break;                                    // the end of the folder
      if (first == 0xE5 || (attributes & 0x3F) == 0x0F) continue;  // deleted, a long name
      if ((attributes & 0x08) != 0) {
        if (root && !labelSeen_) disk_.label = trimmedField(raw.substr(0, 11));
        labelSeen_ = labelSeen_ || root;
        continue;
      }
      if (first == '.') continue;  // "." and ".." of a subfolder
      Entry entry;
      entry.name = trimmedField(raw.substr(0, 8));
      if (first == 0x05) entry.name[0] = '\xE5';  // a first byte 0xE5 is kept as 0x05
      entry.ext = trimmedField(raw.substr(8, 3));
      entry.folder = (attributes & 0x10) != 0;
      entry.hidden = (attributes & 0x06) != 0;
      entry.parent = path;
      const std::uint32_t time = field(raw, 22, 2), date = field(raw, 24, 2);
      entry.stamp = Stamp{1980 + static_cast<int>(date >> 9), static_cast<int>(date >> 5 & 0x0F),
                          static_cast<int>(date & 0x1F), static_cast<int>(time >> 11),
                          static_cast<int>(time >> 5 & 0x3F)};
      std::uint32_t cluster = field(raw, 26, 2);
      if (layout_.bits == 32) cluster |= field(raw, 20, 2) << 16;
      entry.size = entry.folder ? 0 : field(raw, 28, 4);
      const bool fits = checkEntry(raw, path, entry, cluster);
      disk_.entries.push_back(entry);
      if (!fits) continue;
      if (entry.folder) {
        below.emplace_back((path.empty() ? "" : path + "\\") + shownName(entry), cluster);
      } else {
        neededClusters += (entry.size + layout_.clusterBytes() - 1) / layout_.clusterBytes();
      }
    }
    for (const auto& [subPath, cluster] : below) {
      if (depth + 1 >= kMostDepth) {
        Entry shown;
        shown.name = subPath;
        bad("", shown, "folders nested deeper than DOS makes them");
        continue;
      }
      FolderBytes folder = chainBytes(cluster);
      noteFolder(subPath, folder);
      readFolder(folder.bytes, subPath, depth + 1, false);
    }
  }

  // Checks an entry against what DOS writes; false (the entry noted as bad) when it is not.
  bool checkEntry(std::string_view raw, const std::string& path, const Entry& entry,
                  std::uint32_t cluster) {
    for (std::size_t i = 0; i < 11; ++i) {
      const unsigned c = static_cast<unsigned char>(raw[i]);
      if ((c < 0x20 && !(i == 0 && c == 0x05)) || (i == 0 && c == ' ')) {
        bad(path, entry, "byte " + std::to_string(c) + " in its name");
        return false;
      }
    }
    const unsigned attributes = static_cast<unsigned char>(raw[11]);
    if ((attributes & 0xC0) != 0) {
      bad(path, entry, "attribute bits no DOS sets");
      return false;
    }
    const std::string stamp = stampFault(field(raw, 24, 2), field(raw, 22, 2));
    if (!stamp.empty()) {
      bad(path, entry, stamp);
      return false;
    }
    const std::uint64_t volumeBytes = std::uint64_t{layout_.clusters} * layout_.clusterBytes();
    if (!entry.folder && entry.size > volumeBytes) {
      bad(path, entry,
          "a size of " + std::to_string(entry.size) + " bytes, more than the " +
              std::to_string(volumeBytes) + " the disk holds");
      return false;
    }
    const bool needsCluster = entry.folder || entry.size > 0;
    const bool inside = cluster >= kFirstCluster && cluster <= layout_.lastCluster();
    if ((needsCluster && !inside) || (!needsCluster && cluster != 0 && !inside)) {
      bad(path, entry,
          "cluster " + std::to_string(cluster) + ", outside the disk's " +
              std::to_string(kFirstCluster) + "-" + std::to_string(layout_.lastCluster()));
      return false;
    }
    return true;
  }

  const ByteSource& bytes_;
  const Layout& layout_;
  FatTable& fat_;
  Disk& disk_;
  std::unordered_set<std::uint32_t> seenClusters_;  // clusters of the folders read so far
  bool labelSeen_ = false;                          // the root's label entry was met
};

// The doubts about a disk read from `bytes`, from its size and from the walk over its folders.
void addDoubts(const ByteSource& bytes, const Layout& layout, const FatCounts& counts,
               const FolderWalk& walk, Disk& disk) {
  const std::string& source = disk.source;
  const bool cut = bytes.size() < layout.describedBytes();
  if (cut) {
    std::string doubt = source + ": the image has " + std::to_string(bytes.size()) +
                        " bytes where its boot sector describes " +
                        std::to_string(layout.describedBytes()) + ": it is cut short";
    if (walk.sectorsPastEnd > 0) {
      doubt += ", and the entries in the " + std::to_string(walk.sectorsPastEnd) +
               " sectors of its folders past its end are not listed";
    }
    disk.doubts.push_back(doubt);
  }
  const std::string damaged = ": the image is damaged or not in raw sector order";
  if (walk.badEntries > 0) {
    disk.doubts.push_back(source + ": " + std::to_string(walk.badEntries) +
                          (walk.badEntries == 1 ? " entry" : " entries") +
                          " of its folders are not what DOS writes (the first, " + walk.firstBad +
                          ")" + damaged);
  }
  if (walk.brokenFolders > 0) {
    disk.doubts.push_back(source + ": " + walk.firstBroken + damaged);
  }
  if (cut || walk.badEntries > 0 || walk.brokenFolders > 0) return;
  // The FAT against the folders: every cluster in use belongs to a file or a folder.
  const std::uint64_t need = walk.neededClusters, used = counts.used;
  if (need > used) {
    disk.doubts.push_back(source + ": its files and folders take " + std::to_string(need) +
                          " clusters but its FAT marks only " + std::to_string(used) + " in use" +
                          damaged);
  } else if (used - need > need) {
    disk.doubts.push_back(source + ": its FAT marks " + std::to_string(used) +
                          " clusters in use but its files and folders take only " +
                          std::to_string(need) + damaged);
  } else if (used > need) {
    disk.warnings.push_back(source + ": " + std::to_string(used - need) +
                            " clusters marked in use in its FAT belong to no file (lost "
                            "clusters, as CHKDSK calls them); the free bytes are the FAT's");
  }
}

}  // namespace

// ---- the reader
// -----------------------------------------------------------------------------------

bool looksLikeFat(std::string_view head) {
  return layoutFrom(head).has_value();
}

std::optional<FloppyGeometry> floppyGeometry(std::string_view head) {
  const std::optional<Layout> layout = layoutFrom(head);
  if (!layout || layout->sectorsPerTrack == 0 || layout->heads == 0) return {};
  return FloppyGeometry{layout->sectorBytes, layout->sectorsPerTrack, layout->heads,
                        layout->totalSectors};
}

Disk readFatVolume(const ByteSource& bytes, const std::string& source) {
  const std::optional<Layout> found = layoutFrom(bytes.read(0, 4096));
  if (!found) {
    throw Error(source + ": neither a folder nor a FAT disk image", ErrorKind::NotThisKind);
  }
  const Layout& layout = *found;
  Disk disk;
  disk.source = source;
  FatTable fat(bytes, layout);
  const FatCounts counts = countClusters(fat, layout);
  disk.freeBytes = counts.free * layout.clusterBytes();
  FolderWalk walk(bytes, layout, fat, disk);
  walk.walk();
  addDoubts(bytes, layout, counts, walk, disk);
  return disk;
}

Disk readFatImage(const std::string& path, const std::string& source, std::uint64_t offset,
                  std::uint64_t length) {
  const FileSource bytes(path, source, offset, length);
  return readFatVolume(bytes, source);
}

Disk readConvertedImage(const ByteSource& raw, const std::string& source, const std::string& kind) {
  try {
    return readFatVolume(raw, source);
  } catch (const Error& error) {
    if (error.kind != ErrorKind::NotThisKind) throw;
    throw Error(source + ": a " + kind + " image without a FAT file system", ErrorKind::Damaged);
  }
}

Disk readConvertedImage(const std::string& raw, const std::string& source,
                        const std::string& kind) {
  const FileSource bytes(raw, source);
  return readConvertedImage(bytes, source, kind);
}

}  // namespace katuva
