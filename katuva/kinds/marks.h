// What the first bytes of a disk image show, for the kinds whose test takes any regular file
// given on the command line but must go by the bytes for a member of an archive (a FAT boot
// sector is katuva::looksLikeFat, katuva/fat.h).
#pragma once

#include <string>

namespace katuva {

// True when the first sectors hold a partition table: the MBR's 0x55 0xAA, or a GPT header.
inline bool partitionTable(const std::string& head) {
  const bool mbr = head.size() >= 512 && head[510] == '\x55' && head[511] == '\xAA';
  return mbr || (head.size() >= 520 && head.compare(512, 8, "EFI PART") == 0);
}

}  // namespace katuva
