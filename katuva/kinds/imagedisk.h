// ImageDisk (.IMD) floppy images: the conversion to a raw image the kind reads through.
#pragma once

#include <string>

namespace katuva {

// An ImageDisk (.IMD) image's sectors in order, as a raw image. Throws Error naming `source`.
std::string imdToRaw(const std::string& imd, const std::string& source);

}  // namespace katuva
