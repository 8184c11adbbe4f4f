// The directory-listing reader of the analysers over arbitrary listing files; built twice,
// with the in-memory store (KATUVB, fuzz_listing) and the work-file store (KATUVC,
// fuzz_listing_workfile), whose record texts are read back from the work file. The first byte picks
// the capacity (odd: 3 to 66 records, even: the edition's own), the rest is the listing file. The
// reader must end at the disk summary without a failure, the capacity stop answered "Y", and leave
// a store where every record links to a disk header record at or before it, headers link to
// themselves with entry number 0, the records of a disk follow its header with entry numbers 1,
// 2, 3... (plus 600 for the summary line, which closes the disk), no disk has more than 512
// entries, and the count stays below the capacity. KATUVC keeps 40 characters of each text, KATUVB
// the text as built.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/run.h"
#include "catalog/store.h"
#include "console/format.h"
#include "console/test_backend.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using catalog::kSummaryMark;
constexpr int kDiskLines = 512;

// The header text a disk number gives, up to the volume part: "Disk #", the number
// right-aligned in three places.
std::string headerStart(int disk) {
  std::string number = console::numberText(static_cast<float>(disk));
  if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
  return "Disk #" + number;
}

// True in the KATUVC build, whose texts come back from the work file.
bool workFile() {
  return catalog::kEdition == catalog::Edition::Katuvc;
}
constexpr size_t kFieldWidth = 40;  // characters of a text in the work file

// Checks header record k, the disk-th header of the store, whose text is text.
void checkHeader(catalog::RecordStore& s, int k, int disk, const std::string& text) {
  FUZZ_CHECK(s.headerLink[k] == k, "a header record links to itself");
  const std::string start = headerStart(disk);
  FUZZ_CHECK(text.compare(0, start.size(), start) == 0, "a header starts with its disk number");
  const std::string rest = text.substr(start.size());
  FUZZ_CHECK(
      rest.find_first_not_of(' ') == std::string::npos || rest.compare(0, 8, " Volume ") == 0,
      "a header holds its number alone or a volume part");
  if (workFile()) FUZZ_CHECK(text.size() == kFieldWidth, "a work-file text is 40 characters");
}

// Checks entry record k of the disk whose header record is h; its text is text.
void checkEntry(catalog::RecordStore& s, int k, int h, const std::string& text) {
  FUZZ_CHECK(s.headerLink[k] == h, "an entry links to its disk's header record");
  const int entry = s.entryNumber[k];
  const bool summary = entry > kSummaryMark;
  FUZZ_CHECK((entry >= 1 && entry <= kDiskLines) ||
                 (entry > kSummaryMark && entry <= kSummaryMark + kDiskLines),
             "entry numbers 1-512 and 601-1112");
  FUZZ_CHECK(entry - (summary ? kSummaryMark : 0) == k - h, "entries are numbered in order");
  if (workFile())
    FUZZ_CHECK(text.size() == kFieldWidth, "a work-file text is 40 characters");
  else
    FUZZ_CHECK(text.size() >= kFieldWidth, "an entry is padded to 40 characters");
  FUZZ_CHECK(text.find_first_of(std::string("\r\0\x1a", 3)) == std::string::npos,
             "no CR, NUL or end-of-file byte in an entry");
  const bool holdsSummary = text.find("File(s)") != std::string::npos;
  // The work file may have cut "File(s)" off past column 40.
  FUZZ_CHECK(workFile() ? !holdsSummary || summary : summary == holdsSummary,
             "summary lines are the ones that hold File(s)");
  if (summary) {
    const size_t at = text.find("File(s)");
    FUZZ_CHECK(at >= 4, "File(s) starts in column 5 or later after the zero fill");
  }
}

// Checks the whole store, the texts read back through the store's lookup.
void checkStore(console::Console& con, catalog::RecordStore& s, int capacity) {
  FUZZ_CHECK(s.count >= 0 && s.count <= capacity - 1, "at most capacity - 1 records");
  int header = 0;
  int disk = 0;
  bool closed = false;  // the current disk's summary line has been stored
  for (int k = 1; k <= s.count; ++k) {
    const std::string text(catalog::recordText(con, s, k));
    if (s.entryNumber[k] == 0) {
      checkHeader(s, k, ++disk, text);
      header = k;
      closed = false;
      continue;
    }
    FUZZ_CHECK(header > 0, "the first record is a header record");
    FUZZ_CHECK(!closed, "nothing follows a summary line before the next header");
    checkEntry(s, k, header, text);
    closed = s.entryNumber[k] > kSummaryMark;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto& dir = fuzz::scratch();
  fuzz::writeFile(dir.file("LIST.TEM"),
                  std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  console::TestConsole tc(dir.path);
  catalog::RunState st(*tc.con);
  catalog::setRunConstants(st);
  if (data[0] & 1) st.store.capacity = 3 + (data[0] >> 1) % 64;
  tc.keys->answer("Y");  // the capacity stop's question, when it comes
  catalog::createStore(*tc.con, st.store, st.settings.workName);
  const catalog::StepEntry next = catalog::readListing(st);
  FUZZ_CHECK(next == catalog::StepEntry::DiskSummary, "the reader hands over to the summary");
  catalog::openForLookup(*tc.con, st.store, st.settings.workName);
  checkStore(*tc.con, st.store, st.store.capacity);
  tc.con->closeAll();
  return 0;
}
