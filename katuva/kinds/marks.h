// What the first bytes of a disk image show, for the kinds whose test takes any regular file
// given on the command line but must go by the bytes for a member of an archive.
#pragma once

#include <string>

namespace katuva {

// True when the first sector is a FAT boot sector (a jump, then a BIOS parameter block with a
// sector size of 128 to 4096 bytes and one or two FATs), or the image is a DOS 1 floppy without
// one (the first FAT, a media byte of 0xF8-0xFF then 0xFF 0xFF, in the second sector).
inline bool fatBootSector(const std::string& head) {
  if (head.size() < 515) return false;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(head[at]); };
  const bool jump = (byte(0) == 0xEB && byte(2) == 0x90) || byte(0) == 0xE9;
  const unsigned sectorSize = byte(11) | (byte(12) << 8);
  const bool bpb = sectorSize >= 128 && sectorSize <= 4096 &&
                   (sectorSize & (sectorSize - 1)) == 0 && (byte(16) == 1 || byte(16) == 2);
  const bool dos1 = byte(512) >= 0xF8 && byte(513) == 0xFF && byte(514) == 0xFF;
  return (jump && bpb) || dos1;
}

// True when the first sectors hold a partition table: the MBR's 0x55 0xAA, or a GPT header.
inline bool partitionTable(const std::string& head) {
  const bool mbr = head.size() >= 512 && head[510] == '\x55' && head[511] == '\xAA';
  return mbr || (head.size() >= 520 && head.compare(512, 8, "EFI PART") == 0);
}

}  // namespace katuva
