// The report records written under the header: the position, the key and the line-number
// texts of each entry, continued on lines of their own.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/format.h"
#include "frame/frame.h"
#include "xref/tolix.h"

namespace xref {

namespace {

using Entries = std::vector<std::string>;

constexpr int kRecordIndent = 18;    // columns before the line-number texts
constexpr size_t kRefsPerLine = 60;  // characters of line-number texts per report line
const char* const kNumberAndKey = "#### \\           \\";
constexpr size_t kRefsWidth = 60;  // the field of line-number texts on a report line

// Appends the 60-character field of line-number texts: refs cut or padded with blanks to 60.
void appendRefsField(std::string& line, std::string_view refs) {
  const size_t n = std::min(refs.size(), kRefsWidth);
  line.append(refs.substr(0, n));
  line.append(kRefsWidth - n, ' ');
}

// The lines of the report record of the entry at position p put into the first strings of
// lines, which is only ever lengthened so that its strings keep their room. Returns how many.
size_t recordLines(int p, const std::string& entry, std::vector<std::string>& lines) {
  const console::UsingItem head[] = {static_cast<double>(p), entry.substr(0, kKeyLength)};
  const std::string_view refs = std::string_view(entry).substr(kKeyLength);
  size_t count = 0;
  auto nextLine = [&lines, &count]() -> std::string& {
    if (lines.size() <= count) lines.emplace_back();
    return lines[count++];
  };
  std::string& first = nextLine();
  first = console::formatUsing(kNumberAndKey, head);
  appendRefsField(first, refs);
  for (size_t rest = refs.size(); rest >= kRefsPerLine + 1; rest -= kRefsPerLine) {
    std::string& line = nextLine();
    line.assign(kRecordIndent, ' ');
    appendRefsField(line, refs.substr(refs.size() - (rest - kRefsPerLine)));
  }
  return count;
}

}  // namespace

std::vector<std::string> reportRecord(int p, const std::string& entry) {
  std::vector<std::string> lines;
  lines.resize(recordLines(p, entry, lines));
  return lines;
}

void writeReport(console::Console& con, const RunState& run) {
  if (!run.reportOpen) return;
  console::Channel& out = con.file(kReportFile);
  const Entries& e = run.table.entries;
  std::vector<std::string> lines;
  for (size_t p = 1; p <= e.size(); ++p) {
    const size_t count = recordLines(static_cast<int>(p), e[p - 1], lines);
    for (size_t i = 0; i < count; ++i) out.print(lines[i]).nl();
  }
}

}  // namespace xref
