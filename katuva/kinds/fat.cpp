// A FAT floppy or disk image, or a block device holding one, read by katuva's own FAT reader:
// the kind of last resort, which tells a SOURCE no kind reads. A member of an archive is one
// only when its first bytes are a FAT boot sector.
#include "katuva/fat.h"

#include "katuva/kinds.h"

namespace katuva::kinds {

bool testFat(const Probe& probe) {
  if (probe.member) return looksLikeFat(probe.head);
  return probe.isRegular() || probe.isBlockDevice();
}

std::vector<Disk> readFat(const Probe& probe, const Options&) {
  return {readFatImage(probe.source, probe.source)};
}

}  // namespace katuva::kinds
