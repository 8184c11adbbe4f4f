// ImageDisk (.IMD) images turned into raw images. The file is an ASCII header ended by byte 26,
// then one record per track: mode, cylinder, head (bit 7: a cylinder map follows, bit 6: a head
// map follows), sector count, sector size code (128 << code bytes; 255: a table of sizes
// follows), the sector numbering map, the optional maps, then one data record per sector: a
// type byte 0-8 (0 no data, odd: the sector's bytes, even: one byte repeated) and its data.
#include "katuva/kinds/imagedisk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

#include "host/io.h"
#include "host/tempdir.h"
#include "katuva/error.h"
#include "katuva/kinds.h"
#include "katuva/mdir.h"

namespace katuva {

namespace {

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
  // The next `count` bytes.
  std::string take(std::size_t count) {
    need(count);
    std::string part = bytes.substr(at, count);
    at += count;
    return part;
  }
};

// The sizes of a track's sectors from its size code (and the size table of code 255).
std::vector<std::size_t> sectorSizes(ImdReader& in, unsigned code, std::size_t count) {
  if (code <= 6) return std::vector<std::size_t>(count, std::size_t{128} << code);
  if (code != 255) {
    throw Error(in.source + ": ImageDisk track at byte " + std::to_string(in.at) +
                    " has sector size code " + std::to_string(code),
                ErrorKind::Damaged);
  }
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t low = in.byte();
    sizes.push_back(low | std::size_t{in.byte()} << 8);
  }
  return sizes;
}

// One sector's data record: its bytes, zeros when the image holds none.
std::string sectorData(ImdReader& in, std::size_t size) {
  std::size_t where = in.at;
  unsigned type = in.byte();
  if (type > 8) {
    throw Error(in.source + ": ImageDisk sector record at byte " + std::to_string(where) +
                    " has type " + std::to_string(type),
                ErrorKind::Damaged);
  }
  if (type == 0) return std::string(size, '\0');
  if (type % 2 == 1) return in.take(size);
  return std::string(size, static_cast<char>(in.byte()));
}

// One track record: its sectors in the order of their numbers.
std::string trackData(ImdReader& in) {
  std::size_t where = in.at;
  unsigned mode = in.byte();
  in.byte();  // cylinder
  unsigned head = in.byte();
  std::size_t count = in.byte();
  unsigned code = in.byte();
  if (mode > 5) {
    throw Error(in.source + ": ImageDisk track at byte " + std::to_string(where) + " has mode " +
                    std::to_string(mode),
                ErrorKind::Damaged);
  }
  std::string numbers = in.take(count);
  if (head & 0x80) in.take(count);  // cylinder map
  if (head & 0x40) in.take(count);  // head map
  std::vector<std::size_t> sizes = sectorSizes(in, code, count);
  std::vector<std::string> sectors;
  for (std::size_t i = 0; i < count; ++i) sectors.push_back(sectorData(in, sizes[i]));
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return static_cast<unsigned char>(numbers[a]) < static_cast<unsigned char>(numbers[b]);
  });
  std::string track;
  for (std::size_t i : order) track += sectors[i];
  return track;
}

}  // namespace

std::string imdToRaw(const std::string& imd, const std::string& source) {
  std::size_t end = imd.find('\x1a');
  if (imd.rfind("IMD ", 0) != 0 || end == std::string::npos) {
    throw Error(source + ": not an ImageDisk image (no header ended by byte 26)",
                ErrorKind::Damaged);
  }
  ImdReader in{imd, source, end + 1};
  std::string raw;
  while (in.at < imd.size()) raw += trackData(in);
  if (raw.empty()) throw Error(source + ": ImageDisk image without sectors", ErrorKind::Damaged);
  return raw;
}

namespace kinds {

bool testImageDisk(const Probe& probe) {
  return probe.startsWith("IMD ");
}

// The image converted with imdToRaw in a private temporary folder and read with mdir.
std::vector<Disk> readImageDisk(const Probe& probe, const Options&) {
  const std::string& path = probe.source;
  const host::WholeFile imd = host::readWholeFile(path);
  if (imd.outcome != host::ReadOutcome::Read) {
    throw Error(path + ": cannot be read (" + std::strerror(imd.error) + ")");
  }
  const std::string raw = imdToRaw(imd.bytes, path);
  host::TempFolder folder;
  if (!folder.make("katuva-raw")) {
    throw Error(folder.path() + ": cannot make a private folder (" + std::strerror(errno) + ")");
  }
  const std::string image = folder.file("disk.img");
  const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const bool written = fd >= 0 && host::writeAll(fd, raw);
  const int err = errno;
  if (fd >= 0 && ::close(fd) != 0 && written) {
    throw Error(image + ": cannot be written (" + std::strerror(errno) + ")");
  }
  if (!written) throw Error(image + ": cannot be written (" + std::strerror(err) + ")");
  return {readConvertedImage(image, path, "ImageDisk")};
}

}  // namespace kinds

}  // namespace katuva
