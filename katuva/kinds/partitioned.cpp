// Hard-disk images: the partition table read with libblkid, every FAT partition read with mdir
// at its offset as a disk of its own. Any regular file is tried: one libblkid finds no partition
// table in is passed on to the next kind.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "katuva/error.h"
#include "katuva/kinds.h"
#include "katuva/kinds/marks.h"
#include "katuva/mdir.h"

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

// The disks of a partitioned image: one per FAT partition, read with mdir at its offset.
std::vector<Disk> readPartitionedImage(const std::string& path,
                                       const std::vector<Partition>& partitions) {
  std::vector<Disk> disks;
  std::vector<std::string> skipped;
  for (const Partition& part : partitions) {
    std::string name = path + " partition " + std::to_string(part.number);
    if (part.type != "vfat") {
      skipped.push_back(name + " (" + (part.type.empty() ? "no file system" : part.type) +
                        ") is not FAT; left out");
      continue;
    }
    try {
      disks.push_back(readWithMdir(path + "@@" + std::to_string(part.offset), name));
    } catch (const Error& error) {
      if (error.kind == ErrorKind::MissingTool) throw;
      throw Error(name + ": mdir cannot read this FAT partition", ErrorKind::Damaged);
    }
  }
  if (disks.empty()) {
    throw Error(path + ": a partitioned disk image without a FAT partition", ErrorKind::Damaged);
  }
  disks.front().warnings.insert(disks.front().warnings.end(), skipped.begin(), skipped.end());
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
  return readPartitionedImage(probe.source, partitions);
}

}  // namespace kinds

}  // namespace katuva
