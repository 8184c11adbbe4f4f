// katuva --import: DIR output captured on DOS 2 to 6 and Windows 9x, read back into disks.
#pragma once

#include <string>
#include <vector>

#include "katuva/disk.h"

namespace katuva {

// The disks of DIR output captured on DOS 2 to 6 or Windows 9x; every line that belongs to no
// disk adds a warning naming `fileName` and its line number. Error when the capture holds no
// listing, or DIR /W output (names without sizes).
std::vector<Disk> importCapture(const std::string& text, const std::string& fileName,
                                std::vector<std::string>& warnings);
// The disks of the capture in file `path` ("-": standard input), read as a stream (see
// importCapture).
std::vector<Disk> importFile(const std::string& path, std::vector<std::string>& warnings);
// True when `line` shows names side by side as DIR /W writes them ("NAME.EXT", "[FOLDER]").
bool looksLikeWideDir(const std::string& line);

}  // namespace katuva
