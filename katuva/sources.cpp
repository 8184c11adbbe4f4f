// Which kind of image a SOURCE is, told from its first bytes (or, for CFI, its name), and the
// reader each kind goes to.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "katuva/katuva.h"

namespace katuva {

namespace {

// The kinds of image told apart before mdir is tried.
enum class Kind { Other, Imd, TeleDisk, CopyQm, Apridisk, Cfi, Iso, Zip };

// Up to `count` bytes of a file from byte `at` (fewer at its end, none when it cannot be read).
std::string bytesAt(const std::string& path, std::size_t count, off_t at) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string data(count, '\0');
  ssize_t got = pread(fd, data.data(), count, at);
  close(fd);
  data.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return data;
}

// True when `path` ends in `suffix`, either case.
bool endsWithNoCase(const std::string& path, const std::string& suffix) {
  if (path.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), path.end() - suffix.size(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// The kind of an image by its signature; CFI images have none and go by the name.
Kind kindOf(const std::string& path) {
  std::string head = bytesAt(path, 32, 0);
  auto starts = [&](const std::string& magic) { return head.rfind(magic, 0) == 0; };
  if (starts("IMD ")) return Kind::Imd;
  if (starts(std::string("TD\0", 3)) || starts(std::string("td\0", 3))) return Kind::TeleDisk;
  if (starts("CQ\x14")) return Kind::CopyQm;
  if (starts("ACT Apricot disk image\x1a\x04")) return Kind::Apridisk;
  if (endsWithNoCase(path, ".cfi")) return Kind::Cfi;
  if (bytesAt(path, 5, 32769) == "CD001") return Kind::Iso;
  if (starts("PK\x03\x04") || starts("PK\x05\x06")) return Kind::Zip;
  return Kind::Other;
}

// The volume identifier of an ISO 9660 image's primary descriptor, as a label.
std::string isoLabel(const std::string& path) {
  return labelFromName(bytesAt(path, 32, 32768 + 40));
}

// A ZIP archive's label: its file name without folder and extension.
std::string zipLabel(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  return labelFromName(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
}

}  // namespace

std::vector<Disk> readSourceDisks(const std::string& source, const Options& options) {
  struct stat info {};
  if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return {readSource(source, options)};
  }
  switch (kindOf(source)) {
    case Kind::Imd:
      return {readImdImage(source)};
    case Kind::TeleDisk:
      return {readLibdskImage(source, "tele", "TeleDisk")};
    case Kind::CopyQm:
      return {readLibdskImage(source, "copyqm", "CopyQM")};
    case Kind::Apridisk:
      return {readLibdskImage(source, "apridisk", "APRIDISK")};
    case Kind::Cfi:
      return {readLibdskImage(source, "cfi", "CFI")};
    case Kind::Iso:
      return {readArchive(source, isoLabel(source))};
    case Kind::Zip:
      return {readArchive(source, zipLabel(source))};
    case Kind::Other:
      break;
  }
  std::vector<Partition> partitions;
  if (readPartitions(source, partitions)) return readPartitionedImage(source, partitions);
  return {readSource(source, options)};
}

}  // namespace katuva
