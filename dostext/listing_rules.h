// How the analysers read a listing file, in one place: the marks that open and close a disk,
// how many items a disk takes, and the columns the figures are read from. The reader and the
// summary of the analysers (catalog/) read by these rules; katuva writes its lines by them
// (katuva/listing.cpp) and checks listing files against them (katuva/check.cpp).
//
// A disk opens at an item holding the volume mark; the two items after it (the directory line
// and the empty line) are read and dropped; then up to 512 items are its lines, the first one
// holding the summary mark closing it. A line is kept as the reader takes it (leading blanks
// skipped), a summary line with zeros in front so that its mark starts in column 5, padded with
// blanks to 40 characters; KATUVC's work file keeps those 40, KATUVB the whole line. A file's
// size is read from columns 14-21, a disk's free bytes from the last 27 characters of its
// summary line (columns 14-40 in KATUVC), each as the number the columns begin with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dostext {

inline constexpr std::string_view kVolumeMark = "Volume in drive ";  // opens a disk
inline constexpr int kItemsAfterVolume = 2;  // read and dropped after the volume line
inline constexpr int kDiskLines = 512;       // items read for one disk at most
inline constexpr std::string_view kSummaryMark = "File(s)";  // closes the disk
inline constexpr std::size_t kSummaryMarkColumn = 5;         // where the zero fill puts the mark
inline constexpr std::size_t kKeptWidth = 40;                // a kept line is padded to this
inline constexpr std::size_t kSizeColumn = 14;               // a file's size: columns 14-21
inline constexpr std::size_t kSizeWidth = 8;
inline constexpr std::size_t kFreeWidth = 27;  // the free bytes: the last 27 characters

// The column (1-based) where the summary mark starts in item, 0 when it holds none.
inline std::size_t summaryMarkColumn(std::string_view item) {
  const std::size_t found = item.find(kSummaryMark);
  return found == std::string_view::npos ? 0 : found + 1;
}

// item with the zero fill of a summary line: zeros put in front when its mark starts in a
// column before kSummaryMarkColumn (not padded).
inline std::string zeroFilled(std::string item) {
  const std::size_t column = summaryMarkColumn(item);
  if (column >= 1 && column < kSummaryMarkColumn) item.insert(0, kSummaryMarkColumn - column, '0');
  return item;
}

// The line as the analysers keep it: zero-filled, then padded with blanks to kKeptWidth.
inline std::string keptLine(std::string item) {
  item = zeroFilled(std::move(item));
  if (item.size() < kKeptWidth) item.resize(kKeptWidth, ' ');
  return item;
}

// The columns of a kept line the file size is read from (shorter at its end).
inline std::string_view sizeColumns(std::string_view kept) {
  return kept.size() >= kSizeColumn ? kept.substr(kSizeColumn - 1, kSizeWidth) : std::string_view();
}

// The characters of a kept summary line the free bytes are read from.
inline std::string_view freeColumns(std::string_view kept) {
  return kept.size() > kFreeWidth ? kept.substr(kept.size() - kFreeWidth) : kept;
}

}  // namespace dostext
