// The dispatcher over the table of source kinds (kinds/table.h): one probe per SOURCE, then
// the first kind whose test passes and whose reader takes it.
#include "katuva/kinds.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/io.h"
#include "katuva/error.h"
#include "katuva/listing.h"

namespace katuva {

namespace {

// Where an ISO 9660 image keeps its first volume descriptor.
constexpr off_t kVolumeDescriptorAt = 16 * 2048;

// The extension of the last part of a path, lower case ("" when it has none).
std::string extensionOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last dot of the last path part counts: "a.b/disk" gives "", "X.tar.GZ" gives "gz".
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot + 1);
  // The cast matters because std::tolower is undefined for negative values, which a plain char
  // above 0x7F can be.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

const std::vector<SourceKind>& sourceKinds() {
  // Built once, on the first call; the order of the lines in table.h is the order in which kinds
  // are tried.
  static const std::vector<SourceKind> table = {
#define SOURCE_KIND(id, name) {name, kinds::test##id, kinds::read##id},
#include "katuva/kinds/table.h"
#undef SOURCE_KIND
  };
  return table;
}

Probe probeSource(const std::string& source) {
  Probe probe;
  probe.source = source;
  if (::stat(source.c_str(), &probe.info) != 0) {
    if (errno == ENOENT) throw Error(source + ": no such file or folder");
    throw Error(source + ": cannot be read (" + std::strerror(errno) + ")");
  }
  probe.extension = extensionOf(source);
  // For a folder or a device the byte fields stay empty, so a startsWith test for a non-empty mark
  // fails there.
  if (probe.isRegular()) {
    probe.head = host::bytesAt(source, Probe::kHeadBytes, 0);
    probe.volumeDescriptor = host::bytesAt(source, 2048, kVolumeDescriptorAt);
    // Without this check a shorter file would give a negative offset; at exactly 512 bytes the
    // tail starts at 0.
    if (probe.info.st_size >= 512)
      probe.tail = host::bytesAt(source, 512, probe.info.st_size - 512);
  }
  return probe;
}

std::vector<Disk> finishDisks(std::vector<Disk> disks, const Options& options) {
  for (Disk& disk : disks) {
    // One doubtful disk fails the whole SOURCE, sound disks included; with three doubts the
    // message ends "(and 2 more)".
    if (!disk.doubts.empty() && !options.force) {
      const std::size_t more = disk.doubts.size() - 1;
      throw Error(disk.doubts.front() +
                      (more == 0 ? "" : " (and " + std::to_string(more) + " more)") +
                      "; not written (--force writes it as read)",
                  ErrorKind::Damaged);
    }
    for (const std::string& doubt : disk.doubts) {
      disk.warnings.push_back(doubt + "; written as read (--force)");
    }
    // With its doubts cleared, a disk passed through here again neither fails nor repeats these
    // warnings.
    disk.doubts.clear();
    if (options.plainDir) {
      std::erase_if(disk.entries,
                    [](const Entry& entry) { return !entry.parent.empty() || entry.hidden; });
    }
    makeSafeForListing(disk);
  }
  return disks;
}

std::vector<Disk> readSource(const std::string& source, const Options& options) {
  Probe probe = probeSource(source);
  // Set before the loop, since the tests read it from the probe.
  probe.member = options.archiveDepth > 0;
  for (const SourceKind& kind : sourceKinds()) {
    if (!kind.test(probe)) continue;
    try {
      // Finishing inside the try means a Damaged error from finishDisks ends the search instead of
      // offering the SOURCE to later kinds.
      return finishDisks(kind.reader(probe, options), options);
    } catch (const Error& error) {
      if (error.kind != ErrorKind::NotThisKind) throw;
    }
  }
  // Also reached when readers declined after their tests passed; their own messages are dropped.
  throw Error(source + ": neither a folder nor a FAT disk image", ErrorKind::NotThisKind);
}

}  // namespace katuva
