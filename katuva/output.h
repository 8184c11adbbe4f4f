// The listing file: checked to be one, locked against other runs from its scan to its rename,
// scanned as a stream for the labels and blocks of the disks a run writes, and brought up to
// date by writing the new whole file beside it and renaming it over, so that a failed write
// leaves the old file as it was. With --split the listing goes on in LIST2.TEM, LIST3.TEM, ...
// "-" writes to standard output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/lock.h"
#include "katuva/disk.h"
#include "katuva/options.h"

namespace katuva {

// One disk as written: its label (final) and lines, and the records the analysers make of it.
struct WrittenDisk {
  std::string label;
  std::string listing;
  std::uint64_t records = 0;
  std::string source;  // for messages
};

// One disk of a listing file whose label a run asked about: where its block lies.
struct FileBlock {
  std::string label;          // upper case
  std::size_t file = 0;       // which file of the chain (0: the listing file itself)
  std::uint64_t begin = 0;    // its first byte (the empty line before the volume line)
  std::uint64_t end = 0;      // after the line end of its summary line
  std::uint64_t records = 0;  // records the analysers make of it
};

// What a scan found of one file of the chain, for writing it anew.
struct FileFacts {
  std::string target;         // the file written (a link's target)
  bool exists = false;        // it is there
  bool hasCr = false;         // it holds a CR (else its LF lines are made CR LF)
  std::uint64_t size = 0;     // its bytes
  std::uint64_t kept = 0;     // its bytes without a trailing byte 26
  bool lastLineEnded = true;  // its last kept byte ends a line (or it is empty)
};

// What a scan of the listing file (and its sequels) found.
struct ListingScan {
  std::vector<std::string> files;      // the chain: the listing file, then LIST2.TEM, ...
  std::vector<std::uint64_t> records;  // records in each file as the analysers count them
  std::vector<FileBlock> blocks;       // the first block of each label asked about
};

// What an update did.
struct UpdateReport {
  std::size_t replaced = 0;           // blocks replaced where they stood
  std::size_t unchanged = 0;          // blocks replaced by the same bytes
  std::size_t appended = 0;           // disks appended
  std::vector<std::string> written;   // the files written (or made)
  std::vector<std::string> warnings;  // about the files (a file over its split size)
};

// Error when `path` may not be written as a listing file: a device, a pipe or a folder, one of
// `sources`, or a file that is not empty and is no listing file (its first wrong line quoted).
void checkOutputFile(const std::string& path, const std::vector<std::string>& sources);

// The n-th file of a split listing (1: `path` itself; 2: "LIST2.TEM" for "LIST.TEM"; a DOS
// name's stem is cut so that it and the number fit 8 characters).
std::string sequelName(const std::string& path, std::size_t n);

// The listing file of one run, locked while the object lives.
class ListingOutput {
 public:
  explicit ListingOutput(const Options& options);
  ~ListingOutput();
  ListingOutput(const ListingOutput&) = delete;
  ListingOutput& operator=(const ListingOutput&) = delete;

  // Locks the listing file (waiting for another run, said once on standard error), then scans
  // it and its sequels; `wanted` says which labels (upper case) the run needs to know of. Error
  // when a file is no listing file or cannot be read.
  const ListingScan& open(const std::function<bool(const std::string&)>& wanted);
  // Writes `disks`: a disk whose block (by its index in the scan's blocks) is given in
  // `replacing` replaces it where it stands (-1: appended). Error when a file cannot be
  // written; every file is then as it was.
  UpdateReport write(const std::vector<WrittenDisk>& disks, const std::vector<int>& replacing);

 private:
  const Options& options_;
  host::FileLock lock_;  // the lock on the listing file
  ListingScan scan_;
  std::vector<FileFacts> facts_;
};

// The whole content of a regular file ("-": standard input); Error when it is missing,
// unreadable or no regular file.
std::string fileContent(const std::string& path);
// The name a file is shown by in messages: "standard input" for "-", else the path.
std::string shownName(const std::string& path);

}  // namespace katuva
