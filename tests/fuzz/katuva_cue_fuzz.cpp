// The CUE sheet reader over arbitrary text: it never fails, and a sheet without a problem has a
// first data track whose file is named, whose layout is one katuva reads and whose start is a
// time within 10,000 minutes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "katuva/cue.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const katuva::CueSheet sheet = katuva::parseCueSheet(text);
  const katuva::CueTrack* track = katuva::firstDataTrack(sheet);
  if (sheet.problem.empty()) {
    FUZZ_CHECK(track != nullptr, "a sheet without a problem has a data track");
    FUZZ_CHECK(!track->file.empty(), "its file is named");
    FUZZ_CHECK(track->dataAt + 2048 <= track->sectorSize, "its data lies within its sectors");
    FUZZ_CHECK(track->start < std::uint64_t{10000} * 60 * 75, "its start is a time of the sheet");
  }
  for (const katuva::CueTrack& each : sheet.tracks) {
    FUZZ_CHECK(each.sectorSize == 0 || each.sectorSize >= 2048, "a sector holds 2048 bytes");
  }
  return 0;
}
