// FAT file systems read through mtools' mdir, run without a shell: a FAT image or block
// device, a partition of a hard-disk image at its offset, or a raw image converted from
// another kind.
#pragma once

#include <string>

#include "katuva/disk.h"

namespace katuva {

// Turns mdir's listing of a root folder into a Disk (label, entries, free). False if not one.
bool parseMdir(const std::string& text, Disk& disk);

// The root folder of the FAT file system at `image` (a path mdir takes: "file" or
// "file@@offset") as a disk named `source`. Error (MissingTool) when mdir is not installed,
// Error (NotThisKind) when mdir finds no FAT file system there.
Disk readWithMdir(const std::string& image, const std::string& source);

// A raw image `raw` converted from `source`, a `kind` image, read with mdir; an image without
// a FAT file system is Damaged, named after its kind.
Disk readConvertedImage(const std::string& raw, const std::string& source, const std::string& kind);

}  // namespace katuva
