// What KATUVA lists: disks, each a volume label, every entry on it and its free bytes, as every
// kind of SOURCE gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/io.h"

namespace katuva {

// Date and time of an entry as DIR shows them (local time, minutes).
using Stamp = host::LocalTime;

// One line of a disk's directory: a file or a folder under its 8.3 name. A disk's entries come
// in the order DIR /S shows them: the top folder's, then those of each folder below it, depth
// first; a plain DIR (--dir) shows only the top folder's entries that are not hidden.
struct Entry {
  std::string name;        // 1-8 bytes, as the disk has them (upper case from a host name)
  std::string ext;         // 0-3 bytes, likewise
  bool folder = false;     // shown as <DIR> instead of a size
  bool hidden = false;     // hidden or system (a host name starting with "."): DIR leaves it out
  std::string parent;      // the folder holding it: "" for the top folder, else "DOCS\\SUB"
  std::uint64_t size = 0;  // bytes (0 for a folder)
  Stamp stamp;             // last modification
};

// Everything one SOURCE contributes to the listing file.
struct Disk {
  std::string source;                 // the SOURCE as given, for messages
  std::string label;                  // volume label, empty for "has no label"
  std::vector<Entry> entries;         // in listing order
  std::uint64_t freeBytes = 0;        // bytes free on the disk
  bool fromFolder = false;            // read from a host folder (its free bytes are worked out)
  std::vector<std::string> warnings;  // things found while reading, for standard error
  std::vector<std::string> notes;     // choices made for the disk, for standard error
  // Why the disk may be misread (an image cut short, a directory that does not look like one):
  // a disk with doubts is written only with --force, and then with each doubt as a warning.
  std::vector<std::string> doubts;
};

// The most entry lines the analysers read for one disk: the reader takes 512 lines after the
// directory line and the empty line, and the summary line must be among them.
constexpr std::size_t kMostEntries = 511;
// The largest free figure the summary line holds within the columns the analysers read.
constexpr std::uint64_t kMostFree = 9999999999999;

}  // namespace katuva
