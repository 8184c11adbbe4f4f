// Files a kind makes for a while to read a SOURCE through: a member taken out of an archive, a
// hard-disk image converted to raw, the ISO 9660 image inside a raw CD image. Each is written
// into a private temporary folder, bounded in size, with runs of zero bytes left as holes, and
// read as a SOURCE of its own under the name the person knows it by; it is removed as soon as
// it is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "katuva/disk.h"
#include "katuva/options.h"

namespace katuva {

// The largest file katuva takes out of an archive or converts: more than any floppy, CD or
// hard-disk image of the kinds it reads is made to hold (a FAT16 disk holds 4 GB at most).
inline constexpr std::uint64_t kLargestImage = std::uint64_t{4} << 30;
// How many archives deep a disk image is still looked for (a ZIP of ZIPs of ZIPs of images).
inline constexpr int kMostNesting = 4;

// A file written in pieces into the temporary folder: blocks of zero bytes become holes, and
// it may grow to `limit` bytes at most (`beyond` says in the message why no more). Every failure
// is an Error naming `shown`.
class BoundedFile {
 public:
  BoundedFile(const std::string& path, const std::string& shown, std::uint64_t limit,
              std::string beyond = "beyond any disk image katuva reads");
  ~BoundedFile();
  BoundedFile(const BoundedFile&) = delete;
  BoundedFile& operator=(const BoundedFile&) = delete;

  // Appends bytes; Error when the file would pass its limit or the disk is full.
  void write(std::string_view bytes);
  // Gives the file its whole length (a hole at the end too) and closes it.
  void finish();
  // The bytes written so far.
  std::uint64_t size() const { return size_; }

 private:
  int fd_ = -1;          // the open file
  std::string path_;     // where it is
  std::string shown_;    // what it is, for messages
  std::uint64_t limit_;  // the most bytes it may hold
  std::string beyond_;   // why no more, for the message
  std::uint64_t size_ = 0;
};

// Error when `bytes` more do not fit the temporary folder's free space (with a margin), so that
// a member or a conversion is refused before it fills the disk; `shown` names what needs them.
void checkRoomFor(std::uint64_t bytes, const std::string& shown);

// The disks of the file at `path`, read as a SOURCE one archive deeper than `options` says,
// with `path` replaced by `shown` in every name and message (an Error keeps its kind).
std::vector<Disk> readExtracted(const std::string& path, const std::string& shown,
                                const Options& options);

// The name of a temporary file that keeps the extension of `name` ("member.cfi" for
// "GAMES/DISK1.CFI"), for the kinds that go by it.
std::string tempNameFor(const std::string& name);

}  // namespace katuva
