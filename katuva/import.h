// katuva --import: DIR output captured on DOS 2 to 6 and Windows 9x, read back into disks.
#pragma once

#include <string>
#include <vector>

#include "katuva/disk.h"

namespace katuva {

// The disks of DIR output captured on DOS 2 to 6 or Windows 9x; every line that belongs to no
// disk adds a warning naming `fileName` and its line number.
std::vector<Disk> importCapture(const std::string& text, const std::string& fileName,
                                std::vector<std::string>& warnings);
// The disks of the capture in file `path` ("-": standard input; see importCapture).
std::vector<Disk> importFile(const std::string& path, std::vector<std::string>& warnings);

}  // namespace katuva
