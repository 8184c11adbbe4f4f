// ISO 9660 CD images, read by katuva itself; see iso9660.cpp.
#pragma once

#include <string>

#include "katuva/bytes.h"
#include "katuva/disk.h"

namespace katuva {

// The disk on the ISO 9660 image in `bytes` (2048-byte sectors from its start), named `source`:
// every file and folder in DIR /S order with the date and time their records hold, no bytes
// free, labelled with the volume identifier; doubts for an image cut short or damaged. Error
// (ErrorKind::NotThisKind) when it has no ISO 9660 volume descriptor.
Disk readIsoVolume(const ByteSource& bytes, const std::string& source);

}  // namespace katuva
