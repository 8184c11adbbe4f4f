// The TOLIX report records and the report writer over arbitrary entries (an 8-character key
// of any bytes and up to 240 characters of line-number texts). Every line is exactly 78
// characters; the first holds the entry's position right-aligned in four and its key in a
// 13-column field, the continuation lines 18 blanks; an entry takes one line per 60
// characters of texts begun (one at least); the 60-column fields read in order give back the
// texts byte for byte, blank-padded. The report file holds the records of the entries in
// order, each line ended by CR LF, and the end-of-file byte after them.
//
// Input: two bytes of a first position (1-9999 after the remainder), then per entry one
// byte of the texts' length (0-240 after the remainder), the 8 key bytes and the texts.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/test_backend.h"
#include "tests/fuzz/fuzz_support.h"
#include "xref/scanner.h"
#include "xref/tolix.h"

namespace {

constexpr size_t kLine = 78;
constexpr size_t kIndent = 18;
constexpr size_t kField = 60;
constexpr size_t kMaxRefs = 240;

std::string fourDigits(int p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", p);
  return buf;
}

void checkRecord(int p, const std::string& entry, const std::vector<std::string>& lines) {
  const std::string key = entry.substr(0, xref::kKeyLength);
  const std::string refs = entry.substr(xref::kKeyLength);
  const size_t expected = std::max<size_t>(1, (refs.size() + kField - 1) / kField);
  FUZZ_CHECK(lines.size() == expected, "one line per 60 characters of texts begun");
  std::string fields;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    FUZZ_CHECK(line.size() == kLine, "every line is 78 characters");
    if (i == 0) {
      FUZZ_CHECK(line.substr(0, 5) == fourDigits(p) + " ", "the position in four columns");
      FUZZ_CHECK(line.substr(5, 13) == key + std::string(5, ' '), "the key in thirteen");
    } else {
      FUZZ_CHECK(line.substr(0, kIndent) == std::string(kIndent, ' '), "continuation indent");
    }
    fields += line.substr(kIndent);
  }
  FUZZ_CHECK(
      fields == refs + std::string(fields.size() - std::min(fields.size(), refs.size()), ' '),
      "the texts read back in order, byte for byte");
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One console for every run, its files in the scratch folder.
console::TestConsole& tc() {
  static console::TestConsole shared(fuzz::scratch().path);
  return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in{data, size};
  const int first = 1 + in.word() % 9999;
  std::vector<std::string> entries;
  while (!in.empty()) {
    const size_t refs = in.byte() % (kMaxRefs + 1);
    std::string entry = in.text(xref::kKeyLength);
    entry.resize(xref::kKeyLength, ' ');
    entry += in.text(refs);
    entries.push_back(std::move(entry));
  }

  // The first entry's record at an arbitrary position.
  if (!entries.empty()) checkRecord(first, entries[0], xref::reportRecord(first, entries[0]));

  // The writer numbers the entries from 1; its file is read back line by line.
  xref::RunState run;
  run.table.entries = entries;
  console::Console& con = *tc().con;
  // A new file each time: rewriting a truncated one makes some file systems flush it at close.
  ::unlink(fuzz::scratch().file("REPORT.XRF").c_str());
  con.open(xref::kReportFile, "REPORT.XRF", console::FileMode::Output);
  run.reportOpen = true;
  xref::writeReport(con, run);
  con.close(xref::kReportFile);
  const std::string file = readAll(fuzz::scratch().file("REPORT.XRF"));
  FUZZ_CHECK(!file.empty() && file.back() == '\x1a', "the end-of-file byte ends the report");
  size_t at = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::vector<std::string> lines;
    const size_t refs = entries[i].size() - xref::kKeyLength;
    const size_t count = std::max<size_t>(1, (refs + kField - 1) / kField);
    for (size_t k = 0; k < count; ++k) {
      // The texts may hold any byte, CR and LF too: lines are taken by their length.
      FUZZ_CHECK(at + kLine + 2 < file.size(), "the report holds every line");
      FUZZ_CHECK(file.compare(at + kLine, 2, "\r\n") == 0, "78 characters, then CR LF");
      lines.push_back(file.substr(at, kLine));
      at += kLine + 2;
    }
    checkRecord(static_cast<int>(i) + 1, entries[i], lines);
  }
  FUZZ_CHECK(at == file.size() - 1, "nothing after the last record");
  return 0;
}
