// What a katuva command line asks for: one mode, the listing file, the SOURCEs and the settings
// that apply to them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace katuva {

// What a run does. One mode a run: a command line naming two (--import --check) is refused.
enum class Mode {
  List,     // every SOURCE read as a disk (or several) and appended to the listing file
  Import,   // --import: every SOURCE is captured DIR output, its disks appended
  Check,    // --check: every SOURCE is a listing file, checked as the analysers read it
  Find,     // find PATTERN...: the entries of listing files that match, grouped by disk
  Export,   // export: the entries of a listing file as CSV
  Help,     // --help: the usage text
  Version,  // --version: the version line
};

// The command line, parsed.
struct Options {
  Mode mode = Mode::List;                 // what the run does
  std::string outFile = "LIST.TEM";       // listing file the disks are appended to; "-": stdout
  std::optional<std::uint64_t> diskSize;  // a folder's disk size; free = size - bytes used
  bool force = false;                     // --force: disks with doubts are written too
  bool plainDir = false;                  // --dir: only what a plain DIR shows (the top folder)
  std::vector<std::string> sources;       // folders, images, captures or listing files, in order
  bool keepGoing = false;                 // -k: a SOURCE that cannot be read is left out
  bool replace = false;                   // --replace: a disk whose label is in the file replaces
  std::optional<std::size_t> split;       // --split N: files of at most N records each
  std::vector<std::string> patterns;      // find: the patterns looked for
  std::vector<std::string> listings;      // find, export: the listing files (-f), LIST.TEM if none
  int archiveDepth = 0;  // how many archives the SOURCE being read lies in (0: a SOURCE given)
};

// The name standard input and standard output go by on the command line.
inline constexpr const char* kStandardStream = "-";

}  // namespace katuva
