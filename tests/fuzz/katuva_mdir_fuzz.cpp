// katuva's reader of mdir's listing over arbitrary text. It fails only with katuva's one-line
// Error; when it takes the text as a listing, every entry has a name of 1-8 and an extension of
// 0-3 characters the listing file can carry, and the disk's listing written from it (its label
// and free bytes kept within what the summary line holds) is read right by the analysers:
// katuva's own check finds nothing in it, and its entry lines start with the name, hold no
// comma and no "File(s)", and show a size of up to 8 digits wholly in columns 14-21.
#include <cstddef>
#include <cstdint>
#include <string>

#include "katuva/check.h"
#include "katuva/error.h"
#include "katuva/listing.h"
#include "katuva/mdir.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// True when `c` may stand in a name or extension of a listing line.
bool carried(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != ',' && !(c >= 'a' && c <= 'z');
}

void checkEntry(const katuva::Entry& entry) {
  FUZZ_CHECK(!entry.name.empty() && entry.name.size() <= 8, "a name of 1-8 characters");
  FUZZ_CHECK(entry.ext.size() <= 3, "an extension of 0-3 characters");
  FUZZ_CHECK(entry.name[0] != '"', "no name starts with a quote");
  for (unsigned char c : entry.name + entry.ext) FUZZ_CHECK(carried(c), "name characters");
  std::string line = katuva::entryLine(entry);
  FUZZ_CHECK(line[0] != ' ' && line[0] != '"', "the line starts with the name");
  FUZZ_CHECK(line.find(',') == std::string::npos, "no comma in an entry line");
  FUZZ_CHECK(line.find("File(s)") == std::string::npos, "no entry line looks like a summary");
  if (!entry.folder && entry.size <= 99999999) {
    FUZZ_CHECK(line.size() == 39, "an entry line of 39 characters");
    std::string cols = line.substr(13, 8);
    std::uint64_t value = 0;
    std::size_t at = cols.find_first_not_of(' ');
    for (; at < cols.size() && cols[at] >= '0' && cols[at] <= '9'; ++at)
      value = value * 10 + static_cast<std::uint64_t>(cols[at] - '0');
    FUZZ_CHECK(value == entry.size, "the size stands wholly in columns 14-21");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  katuva::Disk disk;
  bool listed = false;
  try {
    listed = katuva::parseMdir(text, disk);
  } catch (const katuva::Error& error) {
    FUZZ_CHECK(std::string(error.what()).find('\n') == std::string::npos, "a one-line error");
    return 0;
  }
  if (!listed) return 0;
  bool readable = disk.entries.size() <= katuva::kMostEntries &&
                  disk.freeBytes <= katuva::kMostFree && disk.label.size() <= 11;
  for (const katuva::Entry& entry : disk.entries) {
    checkEntry(entry);
    readable = readable && (entry.folder || entry.size <= 99999999);
  }
  for (unsigned char c : disk.label) FUZZ_CHECK(c >= 0x20 && c < 0x7F && c != ',', "label");
  if (readable) {
    std::vector<katuva::CheckFinding> found = katuva::checkListing(katuva::diskListing(disk));
    FUZZ_CHECK(found.empty(), "the analysers read the listing right");
    FUZZ_CHECK(katuva::layoutWarnings(disk).empty(), "no layout warning for a readable disk");
  }
  return 0;
}
