// A FAT floppy or disk image, or a block device holding one, read through mdir: the kind of
// last resort, which tells a SOURCE no kind reads.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "katuva/error.h"
#include "katuva/kinds.h"
#include "katuva/kinds/marks.h"
#include "katuva/mdir.h"

namespace katuva::kinds {

bool testFat(const Probe& probe) {
  if (probe.member) return fatBootSector(probe.head);
  return probe.isRegular() || probe.isBlockDevice();
}

std::vector<Disk> readFat(const Probe& probe, const Options&) {
  const int fd = ::open(probe.source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error(probe.source + ": cannot be read (" + std::strerror(errno) + ")");
  ::close(fd);
  if (probe.isRegular() && probe.info.st_size == 0) {
    throw Error(probe.source + ": neither a folder nor a FAT disk image", ErrorKind::NotThisKind);
  }
  return {readWithMdir(probe.source, probe.source)};
}

}  // namespace katuva::kinds
