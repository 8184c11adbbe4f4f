// Fixtures for the tests of the analysis steps (summary, duplicates, listings, sorts): records
// appended straight into the store as the reader would build them, and the printer and screen
// read back as lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/run.h"
#include "tests/catalog/support.h"

namespace analysis_test {

// text padded with blanks to 40 characters, as the reader pads listing lines.
inline std::string pad40(std::string text) {
  if (text.size() < 40) text.resize(40, ' ');
  return text;
}

// value right-aligned in width characters.
inline std::string right(const std::string& value, size_t width) {
  return value.size() >= width ? value : std::string(width - value.size(), ' ') + value;
}

// A directory line with the size right-aligned in columns 13 to 21 (so columns 14 to 21 hold
// its last 8 characters), the date in 24 to 31 and the time in 34 to 39, padded to 40.
inline std::string fileLine(std::string name, std::string ext, const std::string& size,
                            const std::string& date = "03-14-86",
                            const std::string& time = "10:00a") {
  name.resize(8, ' ');
  ext.resize(3, ' ');
  return pad40(name + " " + ext + right(size, 9) + "  " + date + "  " + right(time, 6));
}

// A summary line as the reader stores it: the zero-filled count, "File(s)" from column 5 and
// the free bytes right-aligned in columns 12 to 21, padded to 40.
inline std::string summaryLine(const std::string& count3, const std::string& freeBytes) {
  return pad40(count3 + " File(s)" + right(freeBytes, 10) + " bytes free");
}

// The run of a test with the store created (loading state) in its temporary folder.
struct Analysis : catalog_test::TestRun {
  Analysis() {
    st.settings.workName = "RAMLIST.TEM";
    catalog::createStore(con(), st.store, st.settings.workName);
  }
  // Appends a disk block: the header record linked to itself, then the lines with entry
  // numbers 1, 2, ... (plus 600 for a line holding "File(s)"). Returns the header's number.
  int disk(const std::string& header, const std::vector<std::string>& lines) {
    const int h = catalog::recordCount(st.store) + 1;
    catalog::appendRecord(con(), st.store, header, static_cast<int16_t>(h), 0);
    int16_t entry = 0;
    for (const std::string& line : lines) {
      ++entry;
      const bool summary = line.find("File(s)") != std::string::npos;
      catalog::appendRecord(con(), st.store, line, static_cast<int16_t>(h),
                            static_cast<int16_t>(summary ? entry + 600 : entry));
    }
    return h;
  }
  // Switches the store to lookup, as the disk summary does first.
  void lookup() { catalog::openForLookup(con(), st.store, st.settings.workName); }
  // The printer output as lines; every line must end with CR LF.
  std::vector<std::string> printerLines() const {
    std::vector<std::string> lines;
    const std::string& out = tc.printer;
    size_t start = 0;
    while (start < out.size()) {
      const size_t end = out.find("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back("<no CR LF>" + out.substr(start));
        break;
      }
      lines.push_back(out.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // Screen row r without its trailing blanks.
  std::string row(int r) const { return test_support::trimmedRow(*tc.con, r); }
  // The characters of row r from column c, trailing blanks removed.
  std::string rowFrom(int r, int c) const {
    return row(r).size() >= size_t(c) ? row(r).substr(c - 1) : "";
  }
};

// The sort index slots 1 to N.
inline std::vector<int> sortOrder(const Analysis& a) {
  const int n = catalog::recordCount(a.st.store);
  return std::vector<int>(a.st.store.sortIndex.begin() + 1, a.st.store.sortIndex.begin() + n + 1);
}

// A run with sorting asked for and the given field choice.
inline void askSort(Analysis& a, float start1, float stop1, float start2 = 0, float stop2 = 0) {
  a.lookup();
  a.st.settings.sortAnswer = "Y";
  a.st.fields = {start1, stop1, start2, stop2};
}

}  // namespace analysis_test
