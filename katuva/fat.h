// FAT file systems (FAT12, FAT16, FAT32) read by katuva itself: the boot sector's layout, the
// FAT and every folder, so that a disk is listed with the bytes its names have on it, every file
// in DIR /S order, its free space counted from the FAT, and with a word on what does not look
// right: an image shorter than its boot sector says, a folder that does not look like one.
//
// A FAT image, a partition of a hard-disk image and a raw image converted from another kind
// (ImageDisk, the kinds dsktrans reads) are all read through readFatVolume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "katuva/bytes.h"
#include "katuva/disk.h"

namespace katuva {

// True when `head` (the first bytes of an image, at least its first sector) starts with a FAT
// boot sector whose layout makes sense, or with the FAT of a disk of DOS 1 that has none.
bool looksLikeFat(std::string_view head);

// Where the sectors of a floppy lie, as its boot sector gives them: sector s (from 1) of head h
// on cylinder c is sector (c x heads + h) x sectorsPerTrack + s - 1 of the raw image.
struct FloppyGeometry {
  std::uint32_t sectorBytes = 0;      // bytes per sector
  std::uint32_t sectorsPerTrack = 0;  // sectors on one track
  std::uint32_t heads = 0;            // sides
  std::uint64_t totalSectors = 0;     // sectors of the file system
};
// The geometry `head` (the first sectors of a disk) describes when it starts with a FAT boot
// sector that gives one (or the FAT of a disk of DOS 1); none otherwise.
std::optional<FloppyGeometry> floppyGeometry(std::string_view head);

// The disk on the FAT file system in `bytes`, named `source` in messages: the label of its root
// folder, every entry in DIR /S order (hidden and system files marked), the free bytes counted
// from the FAT; warnings for what it notes and doubts for what makes the listing untrustworthy
// (an image cut short, entries no DOS writes, a FAT that does not match the folders). Error
// (ErrorKind::NotThisKind) when the bytes hold no FAT file system.
Disk readFatVolume(const ByteSource& bytes, const std::string& source);

// The FAT image or block device at `path` from byte `offset` (at most `length` bytes, 0: to the
// end) as a disk named `source` (see readFatVolume).
Disk readFatImage(const std::string& path, const std::string& source, std::uint64_t offset = 0,
                  std::uint64_t length = 0);

// A raw image `raw` (a file, or bytes in memory) converted from `source`, a `kind` image; one
// without a FAT file system is Damaged, named after its kind.
Disk readConvertedImage(const std::string& raw, const std::string& source, const std::string& kind);
Disk readConvertedImage(const ByteSource& raw, const std::string& source, const std::string& kind);

}  // namespace katuva
