// CUE sheets: the text that says which file holds which track of a CD image, and how its
// sectors are laid out. Only what reading the first data track needs is kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace katuva {

// One track of a CUE sheet.
struct CueTrack {
  int number = 0;           // TRACK nn
  std::string file;         // the FILE it lies in, as the sheet names it
  std::string mode;         // "MODE1/2352", "MODE2/2352", "MODE1/2048", "AUDIO", ... (upper case)
  std::uint64_t start = 0;  // INDEX 01 in sectors (frames) from the start of its file
  std::size_t sectorSize = 0;  // bytes per sector in the file (0: a mode katuva does not read)
  std::size_t dataAt = 0;      // where a sector's 2048 bytes of data start in it
};

// A CUE sheet, its tracks in order; `problem` says what made it unreadable ("" when none).
struct CueSheet {
  std::vector<CueTrack> tracks;
  std::string problem;
};

// Reads a CUE sheet: FILE, TRACK and INDEX lines (keywords in any case, names quoted or not),
// every other line passed over. A sheet without a data track of a mode katuva reads, or with a
// TRACK before any FILE, an INDEX outside a track or a time that is no mm:ss:ff, has a problem.
CueSheet parseCueSheet(std::string_view text);

// The first data track of a sheet that reads (nullptr when none).
const CueTrack* firstDataTrack(const CueSheet& sheet);

// The bytes per sector and the start of the 2048 data bytes of a track mode (0, 0: none).
void sectorLayout(const std::string& mode, std::size_t& sectorSize, std::size_t& dataAt);

// The largest file taken for a CUE sheet.
constexpr std::size_t kLargestCueSheet = 64 * 1024;

// The file a CUE sheet at `sheetPath` names as `named`, looked for beside the sheet under its
// last name only (a sheet made elsewhere may name it with its folders there, in any form).
std::string fileBesideSheet(const std::string& sheetPath, std::string named);

// The file holding the first data track of the CUE sheet at `sheetPath`, beside it; "" when
// the sheet cannot be read, is larger than a sheet or does not read.
std::string cueDataFile(const std::string& sheetPath);

}  // namespace katuva
