// Archive members that are disk images become disks; see members.h.
#include "katuva/kinds/members.h"

#ifdef KATUVA_WITH_LIBARCHIVE

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "host/tempdir.h"
#include "katuva/error.h"
#include "katuva/fat.h"
#include "katuva/kinds.h"
#include "katuva/kinds/extracted.h"
#include "katuva/names.h"

namespace katuva {

namespace {

// Where an ISO 9660 image keeps its first volume descriptor, and the bytes a probe needs.
constexpr std::size_t kVolumeDescriptorAt = 16 * 2048;
constexpr std::size_t kProbeBytes = kVolumeDescriptorAt + 2048;

// Reads up to `want` more bytes of the member's data into `bytes`; false at its end.
bool readMore(archive* reader, std::string& bytes, std::size_t want, const std::string& shown) {
  const std::size_t had = bytes.size();
  bytes.resize(had + want);
  la_ssize_t got = 0;
  do {
    got = archive_read_data(reader, bytes.data() + had, want);
  } while (got == ARCHIVE_RETRY);
  if (got < 0) {
    const char* problem = archive_error_string(reader);
    throw Error(shown + ": cannot be read from its archive" +
                    (problem != nullptr ? std::string(" (") + problem + ")" : std::string()),
                ErrorKind::Damaged);
  }
  bytes.resize(had + static_cast<std::size_t>(got));
  return got > 0;
}

// What the dispatcher would learn of the member from its first bytes and its name.
Probe memberProbe(const std::string& name, const std::string& head, archive_entry* item) {
  Probe probe;
  probe.source = name;
  probe.member = true;
  probe.info.st_mode = S_IFREG;
  probe.info.st_size =
      archive_entry_size_is_set(item) ? static_cast<off_t>(archive_entry_size(item)) : 0;
  probe.head = head.substr(0, Probe::kHeadBytes);
  if (head.size() > kVolumeDescriptorAt) probe.volumeDescriptor = head.substr(kVolumeDescriptorAt);
  const std::size_t slash = name.find_last_of('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) {
    for (char c : base.substr(dot + 1)) {
      probe.extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return probe;
}

// True when a kind of the table claims the probe.
bool claimed(const Probe& probe) {
  for (const SourceKind& kind : sourceKinds()) {
    if (kind.test(probe)) return true;
  }
  return false;
}

// What a member may hold at most: a FAT image no more than its boot sector describes and a
// megabyte besides (so a compressed floppy followed by gigabytes of zeros is refused at once),
// anything else no more than the largest image katuva reads.
constexpr std::uint64_t kSlackBeyondVolume = 1 << 20;
BoundedFile boundedFor(const std::string& path, const std::string& shown, const std::string& head) {
  const std::optional<FloppyGeometry> geometry = floppyGeometry(head);
  if (!geometry) return BoundedFile(path, shown, kLargestImage);
  const std::uint64_t described = geometry->totalSectors * geometry->sectorBytes;
  return BoundedFile(path, shown, std::min(described + kSlackBeyondVolume, kLargestImage),
                     "more than its boot sector describes");
}

// The member's name without folders and extension, for the label of an unlabelled image.
std::string memberStem(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

}  // namespace

bool memberAsDisks(archive* reader, archive_entry* item, const std::string& archivePath,
                   const std::string& name, const Options& options, std::vector<Disk>& disks) {
  if (archive_entry_filetype(item) != AE_IFREG) return false;
  const std::string shown = archivePath + "/" + name;
  std::string head;
  while (head.size() < kProbeBytes && readMore(reader, head, kProbeBytes - head.size(), shown)) {
  }
  if (head.empty() || !claimed(memberProbe(name, head, item))) return false;
  if (options.archiveDepth + 1 >= kMostNesting) return false;  // deeper: listed as a file
  if (archive_entry_size_is_set(item)) {
    const auto declared = static_cast<std::uint64_t>(archive_entry_size(item));
    if (declared > kLargestImage) {
      throw Error(shown + ": holds " + std::to_string(declared) +
                      " bytes, beyond any disk image katuva reads; left unread",
                  ErrorKind::Damaged);
    }
    checkRoomFor(declared, shown);
  }
  host::TempFolder folder;
  if (!folder.make("katuva-member")) {
    throw Error(folder.path() + ": cannot make a private folder (" + std::strerror(errno) + ")");
  }
  const std::string path = folder.file(tempNameFor(name));
  {
    BoundedFile file = boundedFor(path, shown, head);
    file.write(head);
    std::string chunk;
    for (;;) {
      chunk.clear();
      if (!readMore(reader, chunk, 1 << 16, shown)) break;
      file.write(chunk);
    }
    file.finish();
  }
  std::vector<Disk> read;
  try {
    read = readExtracted(path, shown, options);
  } catch (const Error& error) {
    if (error.kind == ErrorKind::NotThisKind) return false;  // it only looked like one
    throw;
  }
  for (Disk& disk : read) {
    if (disk.label.empty()) disk.label = labelFromName(memberStem(name));
    disks.push_back(std::move(disk));
  }
  return true;
}

}  // namespace katuva

#endif
