// A listing file read as a stream of lines, each told as the analysers take it: outside any
// disk, a disk's volume line, the two lines after it, an entry line or the summary line that
// closes the disk (or the 512th line, which closes it too). Memory stays flat whatever the
// size: a line is kept to its first kKeptBytes bytes, with its whole length.
//
// Used by the listing file's update (labels, blocks, records), by find and by export.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace katuva {

// One line of a listing file.
struct WalkLine {
  enum class Kind {
    Outside,  // no disk open: skipped by the analysers
    Volume,   // opens a disk
    Heading,  // one of the two lines after the volume line
    Entry,    // a line of an open disk (an empty one is not kept)
    Summary,  // the entry line with "File(s)" that closes the disk
  };
  Kind kind = Kind::Outside;
  std::string_view text;     // the line without its end, its first kKeptBytes bytes
  std::uint64_t length = 0;  // the whole line's length
  std::uint64_t number = 0;  // 1-based line number
  std::uint64_t begin = 0;   // offset of its first byte
  std::uint64_t end = 0;     // offset after its line end
  int disk = 0;              // the disk it belongs to, numbered as the analysers do (0: none)
  std::string_view label;    // that disk's label ("" for none)
  bool closesDisk = false;   // the disk is closed after this line (summary or 512th line)
};

// The bytes of a line kept for looking at.
inline constexpr std::size_t kKeptBytes = 1024;

// Splits bytes fed in pieces into lines (ended by CR LF, LF or CR) and tells each as the
// analysers take it.
class ListingWalker {
 public:
  explicit ListingWalker(std::function<void(const WalkLine&)> each) : each_(std::move(each)) {}
  // Takes the next bytes of the file.
  void feed(std::string_view bytes);
  // Ends the file: a last line without its end is told too.
  void finish();

 private:
  void line(std::uint64_t end);
  std::function<void(const WalkLine&)> each_;
  std::string kept_;          // the current line's first bytes
  std::uint64_t length_ = 0;  // its length so far
  std::uint64_t begin_ = 0;   // where it began
  std::uint64_t at_ = 0;      // bytes fed so far
  std::uint64_t number_ = 0;  // lines told so far
  bool pendingCr_ = false;    // the last byte fed was a CR: its line is told at the next
  int disk_ = 0;              // disks opened so far
  bool open_ = false;         // a disk is open
  int headings_ = 0;          // lines after the volume line still to pass over
  int lines_ = 0;             // lines read for the open disk after its headings
  std::string label_;         // the open disk's label
};

// Reads the file at `path` through a walker. Error when it cannot be read.
void walkListingFile(const std::string& path, const std::function<void(const WalkLine&)>& each);

// The label of a volume line ("" for "has no label" or none), trailing blanks dropped.
std::string volumeLabel(std::string_view line);

// True when `line` can stand in a DIR listing: blank, a volume, serial number or directory
// line, a count or free-bytes line, or an entry line (a name at the start and a date).
bool listingLine(std::string_view line);

// Why the bytes of a would-be listing file are none ("" when they are one): a line that is no
// line of a listing, control bytes, a byte 26 before the end. The first such line is quoted.
class ListingFileTest {
 public:
  // Looks at the next line (as the walker tells it) and at the bytes of the file.
  void line(const WalkLine& line);
  void bytes(std::string_view bytes);
  // The reason, once the whole file was seen.
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
  bool ctrlZ_ = false;  // a byte 26 was seen (only one, the last byte, may stand)
};
std::string notAListingFile(std::string_view bytes);

// A line quoted for a message: its first 80 characters in double quotes, and its length when it
// is longer ("\"IMG_0001...\" (10485760 characters)").
std::string quotedLine(std::string_view text, std::uint64_t length);

}  // namespace katuva
