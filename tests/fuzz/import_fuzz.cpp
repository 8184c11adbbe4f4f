// The reader of captured DIR output over arbitrary bytes. It either refuses the capture with a
// one-line error naming it (no listing in it, DIR /W output) or gives disks; every report must
// be shown with control bytes escaped; every entry must carry a name katuva can lay out once
// made safe for the listing; and the listing katuva writes for the disks read must import again
// into the same disks, with no report at all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/escape.h"
#include "katuva/error.h"
#include "katuva/import.h"
#include "katuva/listing.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// True when `field` has `min` to `max` bytes, none a blank, a control byte or a comma.
bool goodField(const std::string& field, std::size_t min, std::size_t max) {
  if (field.size() < min || field.size() > max) return false;
  for (unsigned char c : field) {
    if (c <= 0x20 || c == 0x7F || c == ',') return false;
  }
  return true;
}

// Checks that two disk lists hold the same labels, entries and free bytes (years as two digits,
// the way the listing writes them).
void checkSame(const std::vector<katuva::Disk>& a, const std::vector<katuva::Disk>& b) {
  FUZZ_CHECK(a.size() == b.size(), "the written listing imports into as many disks");
  for (std::size_t d = 0; d < a.size(); ++d) {
    FUZZ_CHECK(a[d].label == b[d].label, "labels come back");
    FUZZ_CHECK(a[d].freeBytes == b[d].freeBytes, "free bytes come back");
    FUZZ_CHECK(a[d].entries.size() == b[d].entries.size(), "entries come back");
    for (std::size_t i = 0; i < a[d].entries.size(); ++i) {
      const katuva::Entry& x = a[d].entries[i];
      const katuva::Entry& y = b[d].entries[i];
      FUZZ_CHECK(x.name == y.name && x.ext == y.ext, "names come back");
      FUZZ_CHECK(x.folder == y.folder && x.size == y.size, "sizes come back");
      FUZZ_CHECK(x.stamp.year % 100 == y.stamp.year % 100 && x.stamp.month == y.stamp.month &&
                     x.stamp.day == y.stamp.day && x.stamp.hour == y.stamp.hour &&
                     x.stamp.minute == y.stamp.minute,
                 "stamps come back");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> reports;
  std::vector<katuva::Disk> disks;
  try {
    disks = katuva::importCapture(text, "CAP", reports);
  } catch (const katuva::Error& error) {
    const std::string message = error.what();
    FUZZ_CHECK(message.rfind("CAP", 0) == 0, "errors name the capture");
    FUZZ_CHECK(message.find('\n') == std::string::npos, "errors are one line");
    return 0;
  }
  for (const std::string& report : reports) {
    for (unsigned char c : host::escapedForTerminal(report)) {
      FUZZ_CHECK(c >= 0x20 && c != 0x7F, "reports are shown escaped");
    }
  }
  std::string listing;
  for (katuva::Disk& disk : disks) {
    katuva::makeSafeForListing(disk);
    for (const katuva::Entry& entry : disk.entries) {
      FUZZ_CHECK(goodField(entry.name, 1, 8), "names have 1-8 printable characters");
      FUZZ_CHECK(goodField(entry.ext, 0, 3), "extensions have 0-3 printable characters");
      FUZZ_CHECK(entry.name != "." && entry.name != "..", "dot entries are not listed");
    }
    listing += katuva::diskListing(disk);
  }
  std::vector<std::string> again;
  checkSame(disks, katuva::importCapture(listing, "LIST", again));
  FUZZ_CHECK(disks.empty() || again.empty(), "the written listing imports without a report");
  return 0;
}
