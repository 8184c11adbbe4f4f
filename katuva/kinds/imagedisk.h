// ImageDisk (.IMD) floppy images: the conversion to a raw image the kind reads through.
#pragma once

#include <string>
#include <vector>

namespace katuva {

// An ImageDisk (.IMD) image's sectors each at its place on the disk, as a raw image; the
// warnings of the conversion (sectors or tracks the image lacks, read as zeros; tracks beyond the
// disk, left out) are added to `warnings` when given. Throws Error naming `source`.
std::string imdToRaw(const std::string& imd, const std::string& source,
                     std::vector<std::string>* warnings = nullptr);

}  // namespace katuva
