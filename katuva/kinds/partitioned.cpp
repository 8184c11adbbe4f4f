// Hard-disk images: the partition table read with libblkid, every FAT partition read by the FAT
// reader at its offset as a disk of its own. Any regular file is tried: one libblkid finds no
// partition table in is passed on to the next kind.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "katuva/error.h"
#include "katuva/fat.h"
#include "katuva/kinds.h"
#include "katuva/kinds/marks.h"

#ifdef KATUVA_WITH_BLKID
#include <blkid/blkid.h>
#endif

namespace katuva {

namespace {

// One partition of a hard-disk image, where it lies and what it holds.
struct Partition {
  int number = 0;            // partition number as the table gives it (1, 2, ...)
  std::uint64_t offset = 0;  // first byte in the image
  std::uint64_t size = 0;    // bytes
  std::string type;          // file system found in it ("vfat", "ext4"; empty if none)
};

#ifdef KATUVA_WITH_BLKID

// The file system type libblkid finds in `size` bytes of the open image from `offset`.
std::string fileSystemAt(int fd, std::uint64_t offset, std::uint64_t size) {
  blkid_probe probe = blkid_new_probe();
  if (probe == nullptr) return "";
  std::string type;
  if (blkid_probe_set_device(probe, fd, static_cast<blkid_loff_t>(offset),
                             static_cast<blkid_loff_t>(size)) == 0) {
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE);
    blkid_probe_enable_partitions(probe, 0);
    const char* value = nullptr;
    if (blkid_do_safeprobe(probe) == 0 &&
        blkid_probe_lookup_value(probe, "TYPE", &value, nullptr) == 0 && value != nullptr) {
      type = value;
    }
  }
  blkid_free_probe(probe);
  return type;
}

#else

// Without libblkid: true when the first sector carries a partition table's mark but not a FAT
// boot sector's jump, or the second sector starts a GPT header.
bool looksPartitioned(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char sector[1024] = {};
  ssize_t got = pread(fd, sector, sizeof sector, 0);
  close(fd);
  if (got < 512) return false;
  bool gpt = got >= 520 && std::memcmp(sector + 512, "EFI PART", 8) == 0;
  bool mbr = sector[510] == 0x55 && sector[511] == 0xAA && sector[0] != 0xEB && sector[0] != 0xE9;
  return gpt || mbr;
}

#endif

// The partitions of an image read with libblkid; false when it has no partition table.
bool readPartitions(const std::string& path, std::vector<Partition>& partitions) {
#ifdef KATUVA_WITH_BLKID
  blkid_probe probe = blkid_new_probe_from_filename(path.c_str());
  if (probe == nullptr) return false;
  blkid_probe_enable_superblocks(probe, 0);
  blkid_probe_enable_partitions(probe, 1);
  blkid_partlist list = blkid_probe_get_partitions(probe);
  int count = list != nullptr ? blkid_partlist_numof_partitions(list) : 0;
  int fd = count > 0 ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  for (int i = 0; i < count && fd >= 0; ++i) {
    blkid_partition part = blkid_partlist_get_partition(list, i);
    if (part == nullptr || blkid_partition_is_extended(part)) continue;
    Partition found;
    found.number = blkid_partition_get_partno(part);
    found.offset = static_cast<std::uint64_t>(blkid_partition_get_start(part)) * 512;
    found.size = static_cast<std::uint64_t>(blkid_partition_get_size(part)) * 512;
    found.type = fileSystemAt(fd, found.offset, found.size);
    partitions.push_back(found);
  }
  if (fd >= 0) close(fd);
  blkid_free_probe(probe);
  return count > 0;
#else
  (void)partitions;
  if (looksPartitioned(path)) {
    throw missingTool(
        path + ": katuva was built without libblkid: cannot read partitioned hard-disk images",
        "libblkid", "libblkid-dev");
  }
  return false;
#endif
}

// The partition numbers of `parts` as words: "partition 5", "partitions 5 and 6", ...
std::string partitionWords(const std::vector<int>& parts) {
  std::string text = parts.size() == 1 ? "partition " : "partitions ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += std::to_string(parts[i]);
  }
  return text;
}

// The doubt about an image shorter than its partition table describes, naming both sizes and
// the partitions that start past its end; "" when it is long enough.
std::string cutShort(const std::string& path, std::uint64_t imageBytes,
                     const std::vector<Partition>& partitions) {
  std::uint64_t tableEnd = 0;
  std::vector<int> beyond;
  for (const Partition& part : partitions) {
    tableEnd = std::max(tableEnd, part.offset + part.size);
    if (part.offset >= imageBytes) beyond.push_back(part.number);
  }
  if (imageBytes >= tableEnd) return "";
  std::string doubt = path + ": the image has " + std::to_string(imageBytes) +
                      " bytes where its partition table describes " + std::to_string(tableEnd) +
                      ": it is cut short";
  if (!beyond.empty()) doubt += ", and it ends before " + partitionWords(beyond);
  return doubt;
}

// The disks of a partitioned image: one per FAT partition, read at its offset within its size.
// A partition the table gives twice (same start, same size) is read once.
std::vector<Disk> readPartitionedImage(const std::string& path, std::uint64_t imageBytes,
                                       const std::vector<Partition>& partitions) {
  std::vector<Disk> disks;
  std::vector<std::string> notes;    // warnings about partitions left out or given twice
  std::vector<std::string> leftOut;  // why each partition left out is (for a failure)
  std::vector<const Partition*> read;
  for (const Partition& part : partitions) {
    std::string name = path + " partition " + std::to_string(part.number);
    auto same = std::find_if(read.begin(), read.end(), [&](const Partition* other) {
      return other->offset == part.offset && other->size == part.size;
    });
    if (same != read.end()) {
      notes.push_back(path + ": partitions " + std::to_string((*same)->number) + " and " +
                      std::to_string(part.number) + " are the same (" + std::to_string(part.size) +
                      " bytes from byte " + std::to_string(part.offset) + "); listed once");
      continue;
    }
    read.push_back(&part);
    if (part.offset >= imageBytes) continue;  // said in the image's doubt
    std::string why;
    if (!part.type.empty() && part.type != "vfat") {
      why = part.type;
    } else {
      try {
        disks.push_back(readFatImage(path, name, part.offset, part.size));
        continue;
      } catch (const Error& error) {
        if (error.kind != ErrorKind::NotThisKind) throw;
        why = part.type.empty() ? "no file system" : "no FAT boot sector";
      }
    }
    leftOut.push_back("partition " + std::to_string(part.number) + " (" + why + ") is not FAT");
    notes.push_back(name + " (" + why + ") is not FAT; left out");
  }
  const std::string doubt = cutShort(path, imageBytes, partitions);
  if (disks.empty()) {
    std::string why = doubt.empty() ? "" : doubt.substr(path.size() + 2);
    for (const std::string& reason : leftOut) why += (why.empty() ? "" : "; ") + reason;
    throw Error(path + ": a partitioned disk image without a FAT partition" +
                    (why.empty() ? "" : ": " + why),
                ErrorKind::Damaged);
  }
  if (!doubt.empty()) disks.front().doubts.insert(disks.front().doubts.begin(), doubt);
  disks.front().warnings.insert(disks.front().warnings.end(), notes.begin(), notes.end());
  return disks;
}

}  // namespace

namespace kinds {

bool testPartitioned(const Probe& probe) {
  if (probe.member) return partitionTable(probe.head);
  return probe.isRegular();
}

std::vector<Disk> readPartitioned(const Probe& probe, const Options&) {
  std::vector<Partition> partitions;
  if (!readPartitions(probe.source, partitions)) {
    throw Error(probe.source + ": no partition table", ErrorKind::NotThisKind);
  }
  return readPartitionedImage(probe.source, static_cast<std::uint64_t>(probe.info.st_size),
                              partitions);
}

}  // namespace kinds

}  // namespace katuva
