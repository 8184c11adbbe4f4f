// ImageDisk (.IMD) images turned into raw images. The file is an ASCII header ended by byte 26,
// then one record per track: mode, cylinder, head (bit 7: a cylinder map follows, bit 6: a head
// map follows), sector count, sector size code (128 << code bytes; 255: a table of sizes
// follows), the sector numbering map, the optional maps, then one data record per sector: a
// type byte 0-8 (0 no data, odd: the sector's bytes, even: one byte repeated) and its data.
//
// Each sector is put where its track's cylinder and head and its number in the numbering map
// place it on the disk, whatever order the file keeps them in. Where the sectors lie comes from
// the boot sector (sectors per track, sides, sector size, total sectors) when it is a FAT one,
// otherwise from the image itself (its highest cylinder, head and sector number). A sector or a
// track the image lacks reads as zeros at its own place, with one warning; a track given twice,
// a sector number outside the track or a sector of another size refuses the image. Nothing is
// allocated before the image is known to describe no more than a floppy holds.
#include "katuva/kinds/imagedisk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "host/io.h"
#include "katuva/error.h"
#include "katuva/fat.h"
#include "katuva/kinds.h"

namespace katuva {

namespace {

// More bytes of sectors than any floppy holds (2.88 MB): an image describing more is refused
// before anything is allocated for it.
constexpr std::uint64_t kMostSectorBytes = std::uint64_t{4} << 20;
// The largest ImageDisk file read: its sectors and, for each, its records and maps.
constexpr std::uint64_t kMostFileBytes = std::uint64_t{16} << 20;

// Reading position in the image, with the source's name for errors.
struct ImdReader {
  const std::string& bytes;   // the whole image
  const std::string& source;  // for messages
  std::size_t at = 0;         // next byte to read

  // Fails unless `count` more bytes are there.
  void need(std::size_t count) const {
    if (bytes.size() - at < count) {
      throw Error(source + ": ImageDisk image cut short at byte " + std::to_string(at),
                  ErrorKind::Damaged);
    }
  }
  // The next byte.
  unsigned char byte() {
    need(1);
    return static_cast<unsigned char>(bytes[at++]);
  }
  // Passes over the next `count` bytes, returning where they start.
  std::size_t skip(std::size_t count) {
    need(count);
    at += count;
    return at - count;
  }
};

// One sector as the image gives it: its number, size and where its data record is.
struct Sector {
  unsigned number = 0;    // from the numbering map
  std::size_t bytes = 0;  // its size
  unsigned type = 0;      // data record type: 0 no data, odd whole, even one byte repeated
  std::size_t data = 0;   // where its data (or the repeated byte) starts in the image
};

// One track record: where it is on the disk and its sectors.
struct Track {
  std::size_t at = 0;  // byte of the record, for messages
  unsigned cylinder = 0;
  unsigned head = 0;  // without the map flags
  std::vector<Sector> sectors;
};

// Where a track stands, for messages.
std::string trackName(const Track& track) {
  return "cylinder " + std::to_string(track.cylinder) + ", head " + std::to_string(track.head);
}

// Damaged, naming the source.
Error damaged(const std::string& source, const std::string& what) {
  return Error(source + ": ImageDisk " + what, ErrorKind::Damaged);
}

// The sizes of a track's sectors from its size code (and the size table of code 255).
std::vector<std::size_t> sectorSizes(ImdReader& in, unsigned code, std::size_t count) {
  if (code <= 6) return std::vector<std::size_t>(count, std::size_t{128} << code);
  if (code != 255) {
    throw damaged(in.source, "track at byte " + std::to_string(in.at) + " has sector size code " +
                                 std::to_string(code));
  }
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t low = in.byte();
    sizes.push_back(low | std::size_t{in.byte()} << 8);
  }
  return sizes;
}

// One track record, its data records passed over (nothing copied); `described` grows by the
// bytes of its sectors and the image is refused as soon as that passes what a floppy holds.
Track readTrack(ImdReader& in, std::uint64_t& described) {
  Track track;
  track.at = in.at;
  const unsigned mode = in.byte();
  track.cylinder = in.byte();
  const unsigned head = in.byte();
  track.head = head & 0x3F;
  const std::size_t count = in.byte();
  const unsigned code = in.byte();
  if (mode > 5) {
    throw damaged(in.source, "track at byte " + std::to_string(track.at) + " has mode " +
                                 std::to_string(mode));
  }
  const std::size_t numbers = in.skip(count);
  if (head & 0x80) in.skip(count);  // cylinder map
  if (head & 0x40) in.skip(count);  // head map
  const std::vector<std::size_t> sizes = sectorSizes(in, code, count);
  for (std::size_t i = 0; i < count; ++i) {
    Sector sector;
    sector.number = static_cast<unsigned char>(in.bytes[numbers + i]);
    sector.bytes = sizes[i];
    const std::size_t where = in.at;
    sector.type = in.byte();
    if (sector.type > 8) {
      throw damaged(in.source, "sector record at byte " + std::to_string(where) + " has type " +
                                   std::to_string(sector.type));
    }
    described += sector.bytes;
    if (described > kMostSectorBytes) {
      throw damaged(in.source, "image describes more than the " + std::to_string(kMostSectorBytes) +
                                   " bytes of sectors any floppy holds; not read");
    }
    sector.data = in.at;
    if (sector.type != 0) in.skip(sector.type % 2 == 1 ? sector.bytes : 1);
    track.sectors.push_back(sector);
  }
  return track;
}

// Where the sectors go on the raw image.
struct Placement {
  std::uint32_t sectorBytes = 0;
  unsigned firstNumber = 1;  // the number of a track's first sector
  std::uint32_t sectorsPerTrack = 0;
  std::uint32_t heads = 0;
  std::uint32_t cylinders = 0;
  bool fromBootSector = false;  // from a FAT boot sector, not from the image's own records

  std::uint64_t rawBytes() const {
    return std::uint64_t{cylinders} * heads * sectorsPerTrack * sectorBytes;
  }
};

// The data of a sector as the image gives it (zeros for none).
std::string sectorData(const std::string& imd, const Sector& sector) {
  if (sector.type == 0) return std::string(sector.bytes, '\0');
  if (sector.type % 2 == 1) return imd.substr(sector.data, sector.bytes);
  return std::string(sector.bytes, imd[sector.data]);
}

// The placement the boot sector gives: the sector with the lowest number on cylinder 0, head
// 0 and the one after it (where DOS 1's disks keep the media byte).
std::optional<Placement> bootPlacement(const std::string& imd, const std::vector<Track>& tracks) {
  for (const Track& track : tracks) {
    if (track.cylinder != 0 || track.head != 0) continue;
    std::vector<Sector> sorted = track.sectors;
    std::sort(sorted.begin(), sorted.end(),
              [](const Sector& a, const Sector& b) { return a.number < b.number; });
    std::string head;
    for (std::size_t i = 0; i < sorted.size() && i < 2; ++i) head += sectorData(imd, sorted[i]);
    const std::optional<FloppyGeometry> geometry = floppyGeometry(head);
    if (!geometry) return {};
    Placement p;
    p.sectorBytes = geometry->sectorBytes;
    p.sectorsPerTrack = geometry->sectorsPerTrack;
    p.heads = geometry->heads;
    const std::uint64_t perCylinder = std::uint64_t{p.sectorsPerTrack} * p.heads;
    p.cylinders = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((geometry->totalSectors + perCylinder - 1) / perCylinder, 256));
    p.fromBootSector = true;
    return p;
  }
  return {};
}

// The placement the image's own records give: its highest cylinder and head, its lowest and
// highest sector number, its one sector size.
Placement imagePlacement(const std::string& source, const std::vector<Track>& tracks) {
  Placement p;
  unsigned low = 256, high = 0;
  for (const Track& track : tracks) {
    p.cylinders = std::max<std::uint32_t>(p.cylinders, track.cylinder + 1);
    p.heads = std::max<std::uint32_t>(p.heads, track.head + 1);
    for (const Sector& sector : track.sectors) {
      low = std::min(low, sector.number);
      high = std::max(high, sector.number);
      if (p.sectorBytes == 0) p.sectorBytes = static_cast<std::uint32_t>(sector.bytes);
      if (sector.bytes != p.sectorBytes) {
        throw damaged(source, "track at byte " + std::to_string(track.at) + " (" +
                                  trackName(track) + ") has sectors of " +
                                  std::to_string(sector.bytes) + " bytes where the first has " +
                                  std::to_string(p.sectorBytes) + ": not a DOS disk");
      }
    }
  }
  p.firstNumber = low;
  p.sectorsPerTrack = high >= low ? high - low + 1 : 0;
  return p;
}

// The sectors of the disk that no track of the image gives (or gives without data), counted,
// with the first of them named; one warning for the image.
struct Absent {
  std::uint64_t count = 0;
  std::string first;

  void note(std::uint32_t cylinder, std::uint32_t head, std::uint32_t number) {
    if (count++ == 0) {
      first = "cylinder " + std::to_string(cylinder) + ", head " + std::to_string(head) +
              ", sector " + std::to_string(number);
    }
  }
};

}  // namespace

std::string imdToRaw(const std::string& imd, const std::string& source,
                     std::vector<std::string>* warnings) {
  std::size_t end = imd.find('\x1a');
  if (imd.rfind("IMD ", 0) != 0 || end == std::string::npos) {
    throw Error(source + ": not an ImageDisk image (no header ended by byte 26)",
                ErrorKind::Damaged);
  }
  ImdReader in{imd, source, end + 1};
  std::uint64_t described = 0;
  std::vector<Track> tracks;
  while (in.at < imd.size()) tracks.push_back(readTrack(in, described));
  if (described == 0) throw Error(source + ": ImageDisk image without sectors", ErrorKind::Damaged);
  std::optional<Placement> boot = bootPlacement(imd, tracks);
  const Placement p = boot ? *boot : imagePlacement(source, tracks);
  if (p.rawBytes() > kMostSectorBytes) {
    throw damaged(source, "image describes a disk of " + std::to_string(p.rawBytes()) +
                              " bytes, more than any floppy holds; not read");
  }
  // Which track record gives each track of the disk; a track given twice refuses the image.
  std::map<std::pair<unsigned, unsigned>, const Track*> given;
  std::uint64_t outside = 0;
  for (const Track& track : tracks) {
    if (track.cylinder >= p.cylinders || track.head >= p.heads) {
      ++outside;
      continue;
    }
    auto [place, fresh] = given.emplace(std::make_pair(track.cylinder, track.head), &track);
    if (!fresh) {
      throw damaged(source, "image gives " + trackName(track) + " twice (tracks at bytes " +
                                std::to_string(place->second->at) + " and " +
                                std::to_string(track.at) + ")");
    }
  }
  std::string raw(static_cast<std::size_t>(p.rawBytes()), '\0');
  Absent absent;
  for (std::uint32_t cylinder = 0; cylinder < p.cylinders; ++cylinder) {
    for (std::uint32_t head = 0; head < p.heads; ++head) {
      const std::uint64_t trackAt =
          (std::uint64_t{cylinder} * p.heads + head) * p.sectorsPerTrack * p.sectorBytes;
      std::vector<bool> placed(p.sectorsPerTrack, false);
      auto found = given.find({cylinder, head});
      const Track* track = found == given.end() ? nullptr : found->second;
      for (const Sector& sector : track ? track->sectors : std::vector<Sector>{}) {
        if (sector.number < p.firstNumber || sector.number - p.firstNumber >= p.sectorsPerTrack) {
          throw damaged(source, "track at byte " + std::to_string(track->at) + " (" +
                                    trackName(*track) + ") has a sector numbered " +
                                    std::to_string(sector.number) + ", outside its " +
                                    std::to_string(p.firstNumber) + "-" +
                                    std::to_string(p.firstNumber + p.sectorsPerTrack - 1));
        }
        if (sector.bytes != p.sectorBytes) {
          throw damaged(source, "track at byte " + std::to_string(track->at) + " (" +
                                    trackName(*track) + ") has a sector of " +
                                    std::to_string(sector.bytes) + " bytes where the disk's hold " +
                                    std::to_string(p.sectorBytes));
        }
        const std::uint32_t index = sector.number - p.firstNumber;
        if (placed[index]) {
          throw damaged(source, "track at byte " + std::to_string(track->at) + " (" +
                                    trackName(*track) + ") gives sector " +
                                    std::to_string(sector.number) + " twice");
        }
        placed[index] = true;
        if (sector.type == 0) continue;  // no data: left as zeros, counted below
        const std::string data = sectorData(imd, sector);
        raw.replace(static_cast<std::size_t>(trackAt + std::uint64_t{index} * p.sectorBytes),
                    data.size(), data);
      }
      for (std::uint32_t index = 0; index < p.sectorsPerTrack; ++index) {
        const bool withData =
            placed[index] && track != nullptr &&
            std::any_of(track->sectors.begin(), track->sectors.end(), [&](const Sector& s) {
              return s.number - p.firstNumber == index && s.type != 0;
            });
        if (!withData) absent.note(cylinder, head, index + p.firstNumber);
      }
    }
  }
  if (warnings != nullptr && absent.count > 0) {
    warnings->push_back(source + ": " +
                        (absent.count == 1 ? absent.first + " is not in the image or holds"
                                           : std::to_string(absent.count) +
                                                 " sectors (the first: " + absent.first +
                                                 ") are not in the image or hold") +
                        " no data; read as zeros");
  }
  if (warnings != nullptr && outside > 0) {
    warnings->push_back(
        source + ": " + std::to_string(outside) + (outside == 1 ? " track lies" : " tracks lie") +
        " beyond the " + std::to_string(p.cylinders) + " cylinders and " + std::to_string(p.heads) +
        " heads of the disk" + (p.fromBootSector ? " its boot sector gives" : "") + "; left out");
  }
  return raw;
}

namespace kinds {

bool testImageDisk(const Probe& probe) {
  return probe.startsWith("IMD ");
}

// The image converted with imdToRaw in memory and read by the FAT reader.
std::vector<Disk> readImageDisk(const Probe& probe, const Options&) {
  const std::string& path = probe.source;
  if (static_cast<std::uint64_t>(probe.info.st_size) > kMostFileBytes) {
    throw damaged(path, "image of " + std::to_string(probe.info.st_size) +
                            " bytes, more than any floppy image takes; not read");
  }
  const host::WholeFile imd = host::readWholeFile(path);
  if (imd.outcome != host::ReadOutcome::Read) {
    throw Error(path + ": cannot be read (" + std::strerror(imd.error) + ")");
  }
  if (imd.bytes.size() > kMostFileBytes) {
    throw damaged(path, "image grew past " + std::to_string(kMostFileBytes) + " bytes; not read");
  }
  std::vector<std::string> warnings;
  const std::string raw = imdToRaw(imd.bytes, path, &warnings);
  Disk disk = readConvertedImage(MemorySource(raw), path, "ImageDisk");
  disk.warnings.insert(disk.warnings.begin(), warnings.begin(), warnings.end());
  return {disk};
}

}  // namespace kinds

}  // namespace katuva
