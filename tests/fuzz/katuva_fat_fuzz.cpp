// katuva's FAT reader over arbitrary bytes taken for a disk image: it either refuses them with a
// one-line error naming the image or lists a disk whose entries katuva can lay out, every entry
// in a folder listed before it, free bytes no more than the volume holds, and it ends (folders
// that run into one another are read once).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "katuva/bytes.h"
#include "katuva/error.h"
#include "katuva/fat.h"
#include "katuva/listing.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const katuva::MemorySource source(bytes);
  try {
    const katuva::Disk disk = katuva::readFatVolume(source, "f.img");
    FUZZ_CHECK(katuva::looksLikeFat(bytes.substr(0, 4096)), "a disk read has a FAT boot sector");
    FUZZ_CHECK(disk.label.size() <= 11, "labels have at most 11 bytes");
    std::set<std::string> folders = {""};
    for (const katuva::Entry& entry : disk.entries) {
      FUZZ_CHECK(entry.name.size() <= 8, "names have at most 8 bytes");
      FUZZ_CHECK(entry.ext.size() <= 3, "extensions have 0-3 bytes");
      FUZZ_CHECK(folders.count(entry.parent) == 1, "an entry's folder is listed before it");
      FUZZ_CHECK(!entry.folder || entry.size == 0, "folders have no size");
      if (entry.folder) {
        const std::string name = entry.ext.empty() ? entry.name : entry.name + "." + entry.ext;
        folders.insert(entry.parent.empty() ? name : entry.parent + "\\" + name);
      }
    }
    // a cluster holds at most 128 sectors of 4096 bytes, and there are at most 2^28 of them
    FUZZ_CHECK(disk.freeBytes <= (std::uint64_t{1} << 28) * 128 * 4096, "free bytes fit a volume");
    for (const std::string& doubt : disk.doubts) {
      FUZZ_CHECK(doubt.rfind("f.img: ", 0) == 0, "doubts name the image");
    }
    // made safe, every entry gives a line whose name starts in column 1
    katuva::Disk safe = disk;
    katuva::makeSafeForListing(safe);
    for (const katuva::Entry& entry : safe.entries) {
      const std::string line = katuva::entryLine(entry);
      FUZZ_CHECK(line[0] != ' ' && line[0] != '"', "a name starts its line");
      for (unsigned char c : line)
        FUZZ_CHECK(c >= 0x20 && c != 0x7F && c != ',', "no byte breaks the line");
    }
  } catch (const katuva::Error& error) {
    const std::string message = error.what();
    FUZZ_CHECK(message.rfind("f.img: ", 0) == 0, "errors name the image");
    FUZZ_CHECK(message.find('\n') == std::string::npos, "errors are one line");
  }
  return 0;
}
