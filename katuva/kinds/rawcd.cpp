// Raw CD images (2352-byte sectors, as BIN/CUE, CloneCD and other rippers make them) and the
// CUE sheets that name them: the 2048 data bytes of each sector of the first data track are
// copied into an ISO 9660 image in a private temporary folder, which is read as a CD image.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/io.h"
#include "host/tempdir.h"
#include "katuva/cue.h"
#include "katuva/error.h"
#include "katuva/kinds.h"
#include "katuva/kinds/extracted.h"

namespace katuva {

namespace {

// The 12 bytes every raw CD sector starts with.
const std::string kSync("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
// Where a raw sector keeps its mode (1, or 2 for CD-ROM XA).
constexpr std::size_t kModeAt = 15;

// Where the data track lies in a file and how its sectors are laid out.
struct Track {
  std::string file;         // the file holding it
  std::uint64_t start = 0;  // its first sector
  std::size_t sectorSize = 2352;
  std::size_t dataAt = 0;  // 0 in a raw sector: from its mode byte
};

// The 2048 data bytes of the sector at the start of `sector` (size bytes), or none when the
// sector is of no mode that holds them.
std::string_view sectorData(std::string_view sector, const Track& track) {
  std::size_t at = track.dataAt;
  if (at == 0 && track.sectorSize == 2352) {
    if (sector.compare(0, kSync.size(), kSync) != 0) return sector.substr(16, 2048);
    at = sector[kModeAt] == 2 ? 24 : 16;
  }
  return sector.substr(at, 2048);
}

// The data track as an ISO 9660 image at `iso`; `shown` names the SOURCE in messages.
void copyTrack(const Track& track, const std::string& iso, const std::string& shown) {
  const int fd = ::open(track.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error(track.file + ": cannot be read (" + std::strerror(errno) + ")");
  struct stat info {};
  const bool sized = ::fstat(fd, &info) == 0;
  const std::uint64_t bytes = sized ? static_cast<std::uint64_t>(info.st_size) : 0;
  try {
    checkRoomFor(bytes / track.sectorSize * 2048, shown);
    BoundedFile out(iso, shown, kLargestImage);
    std::string block(track.sectorSize * 64, '\0');
    off_t at = static_cast<off_t>(track.start * track.sectorSize);
    for (;;) {
      const ssize_t got = ::pread(fd, block.data(), block.size(), at);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw Error(track.file + ": cannot be read (" + std::strerror(errno) + ")");
      const std::size_t whole = static_cast<std::size_t>(got) / track.sectorSize;
      for (std::size_t s = 0; s < whole; ++s) {
        out.write(sectorData(std::string_view(block).substr(s * track.sectorSize, track.sectorSize),
                             track));
      }
      if (whole * track.sectorSize < block.size()) break;
      at += got;
    }
    out.finish();
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

// The disk of the CD whose data track is `track`.
std::vector<Disk> readTrack(const Track& track, const std::string& shown, const Options& options) {
  host::TempFolder folder;
  if (!folder.make("katuva-cd")) {
    throw Error(folder.path() + ": cannot make a private folder (" + std::strerror(errno) + ")");
  }
  const std::string iso = folder.file("cd.iso");
  copyTrack(track, iso, shown);
  try {
    return readExtracted(iso, shown, options);
  } catch (const Error& error) {
    if (error.kind != ErrorKind::NotThisKind) throw;
    throw Error(shown + ": a CD image whose data track holds no ISO 9660 file system",
                ErrorKind::Damaged);
  }
}

}  // namespace

namespace kinds {

// The sync pattern, then a header whose mode is 1 or 2.
bool testRawCd(const Probe& probe) {
  return probe.startsWith(kSync) && probe.head.size() > kModeAt &&
         (probe.head[kModeAt] == 1 || probe.head[kModeAt] == 2);
}

std::vector<Disk> readRawCd(const Probe& probe, const Options& options) {
  Track track;
  track.file = probe.source;
  return readTrack(track, probe.source, options);
}

// CUE sheets are text without a mark: they go by the name.
bool testCueSheet(const Probe& probe) {
  return probe.isRegular() && probe.extension == "cue";
}

std::vector<Disk> readCueSheet(const Probe& probe, const Options& options) {
  if (probe.info.st_size > static_cast<off_t>(kLargestCueSheet)) {
    throw Error(probe.source + ": too large for a CUE sheet", ErrorKind::NotThisKind);
  }
  const host::WholeFile text = host::readWholeFile(probe.source);
  const CueSheet sheet = parseCueSheet(text.bytes);
  if (!sheet.problem.empty()) {
    throw Error(probe.source + ": not a CUE sheet katuva reads: " + sheet.problem,
                ErrorKind::Damaged);
  }
  const CueTrack& data = *firstDataTrack(sheet);
  Track track;
  track.file = fileBesideSheet(probe.source, data.file);
  track.start = data.start;
  track.sectorSize = data.sectorSize;
  track.dataAt = data.sectorSize == 2352 ? 0 : data.dataAt;
  if (::access(track.file.c_str(), F_OK) != 0) {
    throw Error(probe.source + ": the file it names, " + track.file + ", is not there",
                probe.member ? ErrorKind::NotThisKind : ErrorKind::Failed);
  }
  return readTrack(track, probe.source, options);
}

}  // namespace kinds

}  // namespace katuva
