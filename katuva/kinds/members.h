// The step of an archive's walk that turns a member which is itself a disk image (by its
// bytes), or an archive or compressed file holding disk images, into disks of its own.
#pragma once

#ifdef KATUVA_WITH_LIBARCHIVE

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

#include "katuva/disk.h"
#include "katuva/options.h"

namespace katuva {

// Reads the first bytes of the member `item` that `reader` stands at (named `name` in the
// archive `archivePath`); when a kind of the table claims them, the member is taken out into
// the temporary folder and read as a SOURCE: its disks (an unlabelled one labelled from the
// member's name) are added to `disks`, the file is removed, and true is returned. False for an
// ordinary file, whose data may be read in part (the walk skips the rest). Error when the member
// is an image that cannot be read, or too large to be one.
bool memberAsDisks(archive* reader, archive_entry* item, const std::string& archivePath,
                   const std::string& name, const Options& options, std::vector<Disk>& disks);

}  // namespace katuva

#endif
