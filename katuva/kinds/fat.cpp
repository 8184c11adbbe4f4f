// A FAT floppy or disk image, or a block device holding one, read by katuva's own FAT reader:
// the kind of last resort, which tells a SOURCE no kind reads.
#include "katuva/fat.h"

#include "katuva/kinds.h"

namespace katuva::kinds {

bool testFat(const Probe& probe) {
  return probe.isRegular() || probe.isBlockDevice();
}

std::vector<Disk> readFat(const Probe& probe, const Options&) {
  return {readFatImage(probe.source, probe.source)};
}

}  // namespace katuva::kinds
