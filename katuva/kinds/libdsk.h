// Floppy images of the kinds libdsk reads, converted with dsktrans and read as FAT images.
#pragma once

#include <string>
#include <vector>

#include "katuva/disk.h"

namespace katuva {

// The image at `path`, of libdsk's type `type` ("tele") and known to people as `kind`
// ("TeleDisk"), as one disk.
std::vector<Disk> readLibdskImage(const std::string& path, const std::string& type,
                                  const std::string& kind);

}  // namespace katuva
