// An ImageDisk (.IMD) writer for the tests: the image of a raw floppy, its tracks in the order
// asked for, sectors stored in an interleaved order, sectors of one repeated byte compressed,
// cylinder and head maps on odd cylinders, and sectors left out where asked. No test framework,
// so the fuzzing harnesses can make seeds with it too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

namespace test_support {

// How the image is written.
struct ImdLayout {
  int cylinders = 40;
  int heads = 2;
  int sectors = 9;                                 // per track, numbered 1 to `sectors`
  int sectorBytes = 512;                           // size code 2
  bool tracksBackwards = false;                    // the last track first
  std::vector<std::tuple<int, int, int>> leftOut;  // (cylinder, head, sector) not stored
};

// The ImageDisk image of the raw floppy `raw` laid out as `layout` says.
inline std::string imdOf(const std::string& raw, const ImdLayout& layout = {}) {
  std::string imd = "IMD 1.18: 22/12/2026 08:00:00\r\nwritten by the test\r\n\x1a";
  int code = 0;
  while ((128 << code) < layout.sectorBytes) ++code;
  // an interleaved order of the sector numbers: 1, 1 + half, 2, 2 + half, ...
  std::vector<int> order;
  const int half = (layout.sectors + 1) / 2;
  for (int i = 1; i <= half; ++i) {
    order.push_back(i);
    if (i + half <= layout.sectors) order.push_back(i + half);
  }
  std::vector<std::pair<int, int>> tracks;
  for (int cylinder = 0; cylinder < layout.cylinders; ++cylinder) {
    for (int head = 0; head < layout.heads; ++head) tracks.emplace_back(cylinder, head);
  }
  if (layout.tracksBackwards) std::reverse(tracks.begin(), tracks.end());
  for (const auto& [cylinder, head] : tracks) {
    std::vector<int> numbers;
    for (int s : order) {
      const bool out = std::find(layout.leftOut.begin(), layout.leftOut.end(),
                                 std::make_tuple(cylinder, head, s)) != layout.leftOut.end();
      if (!out) numbers.push_back(s);
    }
    const bool maps = cylinder % 2 == 1;
    imd += std::string{'\x05', static_cast<char>(cylinder),
                       static_cast<char>(head | (maps ? 0xC0 : 0)),
                       static_cast<char>(numbers.size()), static_cast<char>(code)};
    for (int s : numbers) imd += static_cast<char>(s);
    if (maps) {
      imd += std::string(numbers.size(), static_cast<char>(cylinder)) +
             std::string(numbers.size(), static_cast<char>(head));
    }
    for (int s : numbers) {
      const std::size_t at = static_cast<std::size_t>(
          ((cylinder * layout.heads + head) * layout.sectors + s - 1) * layout.sectorBytes);
      std::string sector = raw.substr(at, static_cast<std::size_t>(layout.sectorBytes));
      sector.resize(static_cast<std::size_t>(layout.sectorBytes), '\0');
      if (sector.find_first_not_of(sector[0]) == std::string::npos) {
        imd += std::string{'\x02', sector[0]};
      } else {
        imd += '\x01' + sector;
      }
    }
  }
  return imd;
}

}  // namespace test_support
