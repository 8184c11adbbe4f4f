// KATUVA: lists one disk after another, DIR style, into the listing file the analysers read.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace katuva {

// A failure that ends the run: the one-line message is shown as "katuva: <message>".
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Date and time of an entry as DIR shows them (local time, minutes).
struct Stamp {
  int year = 1980;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;     // 0-23
  int minute = 0;   // 0-59
};

// One line of a disk's directory: a file or a folder under its 8.3 name.
struct Entry {
  std::string name;        // 1-8 characters, upper case
  std::string ext;         // 0-3 characters, upper case
  bool folder = false;     // shown as <DIR> instead of a size
  std::uint64_t size = 0;  // bytes (0 for a folder)
  Stamp stamp;             // last modification
};

// Everything one SOURCE contributes to the listing file.
struct Disk {
  std::string source;                 // the SOURCE as given, for messages
  std::string label;                  // volume label, empty for "has no label"
  std::vector<Entry> entries;         // in listing order
  std::uint64_t freeBytes = 0;        // bytes free on the disk
  std::vector<std::string> warnings;  // things found while reading, for standard error
  std::vector<std::string> notes;     // choices made for the disk, for standard error
};

// The most entry lines the analysers read for one disk: the reader takes 512 lines after the
// directory line and the empty line, and the summary line must be among them.
constexpr std::size_t kMostEntries = 511;
// The largest free figure the summary line holds within the columns the analysers read.
constexpr std::uint64_t kMostFree = 9999999999999;

// The command line, parsed.
struct Options {
  std::string outFile = "LIST.TEM";       // listing file the disks are appended to
  std::optional<std::uint64_t> diskSize;  // a folder's disk size; free = size - bytes used
  bool import = false;                    // --import: every SOURCE is a captured DIR output
  std::vector<std::string> sources;       // folders and images, in listing order
  bool help = false;                      // --help seen
  bool version = false;                   // --version seen
  bool check = false;                     // --check: the SOURCEs are listing files to check
};

// Run state of one katuva call.
struct Run {
  Options options;                    // what the user asked for
  std::vector<Disk> disks;            // every SOURCE read, in order
  std::vector<std::string> warnings;  // shown on standard error before the file is written
  std::vector<std::string> notes;     // choices made, shown on standard error likewise
  std::set<std::string> labels;       // labels in use in the file, upper case
};

// ---- names (names.cpp) ---------------------------------------------------------------------
// The 8.3 form of a host name when it is already a valid DOS name (upper-cased), else empty.
std::optional<std::string> validShortName(const std::string& hostName);
// Splits "NAME.EXT" into name and extension.
void splitShortName(const std::string& shortName, std::string& name, std::string& ext);
// The shortened base ("LONGFI") and extension ("TXT") a long or unusual host name starts from.
void shortenedParts(const std::string& hostName, std::string& base, std::string& ext);
// The first "BASE~n.EXT" not in `taken`, with the base cut so that it and "~n" fit 8 characters.
std::string numberedShortName(const std::string& base, const std::string& ext,
                              const std::set<std::string>& taken);
// The unique 8.3 names of a folder's host names, in the same order; valid names keep theirs.
std::vector<std::string> shortNames(const std::vector<std::string>& hostNames);
// A volume label from a folder name: upper case, label characters only, at most 11.
std::string labelFromName(const std::string& folderName);
// A label as read from an image, with characters the listing cannot carry replaced.
std::string cleanLabel(const std::string& label);
// `label` itself (when `first` is 1) or the first "LABEL~n" with n >= max(first, 2) whose upper
// case is not in `taken`, the label cut so that it and "~n" fit 11 characters; the result's upper
// case is added to `taken`.
std::string uniqueLabel(const std::string& label, std::set<std::string>& taken, int first);
// `disk` as disks of at most kMostEntries entries each, in name order, labelled LABEL, LABEL~2,
// ... unique within `taken`; the disk alone (label made unique) when it is small enough. The
// free bytes go with the first part.
std::vector<Disk> splitDisk(const Disk& disk, std::set<std::string>& taken);

// ---- messages (shown.cpp) --------------------------------------------------------------------
// `text` safe to print on a terminal: control characters, C1 controls and bytes that are not
// UTF-8 as \xHH, a backslash as \\; everything else as it is.
std::string shownText(const std::string& text);

// ---- listing lines (listing.cpp) -------------------------------------------------------------
// The entry line in DOS 3's columns: size ending in column 21, date in 24-31, time in 34-39.
std::string entryLine(const Entry& entry);
// The summary line "  N File(s)   FREE bytes free" laid out for the analyser's columns.
std::string summaryLine(std::size_t count, std::uint64_t freeBytes);
// The volume line, " Volume in drive A is LABEL" or " Volume in drive A has no label".
std::string volumeLine(const std::string& label);
// One disk's whole listing, every line ended by CR LF, starting with an empty line.
std::string diskListing(const Disk& disk);
// Warnings for values the analyser cannot read from the lines written for `disk`.
std::vector<std::string> layoutWarnings(const Disk& disk);

// ---- sources (folder.cpp, image.cpp) ---------------------------------------------------------
// Reads a SOURCE: a host folder or a FAT image. Throws Error naming the SOURCE.
Disk readSource(const std::string& source, const Options& options);
// Reads the top level of a host folder like DIR without switches.
Disk readFolder(const std::string& path, const Options& options);
// Total bytes of the regular files under a folder, hidden ones and subfolders included.
std::uint64_t bytesUnder(const std::string& path);
// Reads a FAT image with mdir.
Disk readImage(const std::string& path);
// Turns mdir's listing of a root folder into a Disk (label, entries, free). False if not one.
bool parseMdir(const std::string& text, Disk& disk);

// ---- the listing file (output.cpp) -----------------------------------------------------------
// The listing file's new content: `old` (trailing Ctrl-Z dropped, last line ended, its lines
// ended by CR LF when it held no CR at all) plus `added`.
std::string appendedContent(const std::string& old, const std::string& added);
// The labels of the volume lines in an existing listing file, upper case (none when missing).
std::set<std::string> labelsInFile(const std::string& path);
// Appends `added` to `path` by writing the whole new file beside it and renaming it over. The
// temporary file is removed when the run is ended by SIGHUP, SIGINT, SIGQUIT, SIGTERM or SIGPIPE.
void appendToFile(const std::string& path, const std::string& added);
// The whole content of a regular file; Error when it is missing, unreadable or no regular file.
std::string fileContent(const std::string& path);
// Throws Error when `path` exists and is not a regular file (a device, a pipe, a folder).
void checkOutputFile(const std::string& path);
// Test seam: called right after the temporary file was made (nullptr in the program).
extern void (*afterTempMade)();

// ---- checking a listing file (check.cpp) -----------------------------------------------------
// One thing the analysers would misread: the disk it belongs to as they number the disks (0 when
// outside any disk), the line (1-based, as they end lines), and what happens.
struct CheckFinding {
  int disk = 0;
  std::size_t line = 0;
  std::string what;
};
// Reads the bytes of a listing file the way the analysers do; the findings in line order, none
// when they read it right. `labels` gets the label of every disk they number ("" for none).
std::vector<CheckFinding> checkListing(const std::string& data,
                                       std::vector<std::string>* labels = nullptr);
// katuva --check: reports the findings of each file on standard output; 1 when any, else 0.
int checkFiles(const std::vector<std::string>& paths);

// ---- command line (cli.cpp) ------------------------------------------------------------------
// Parses the arguments after the program name. Throws Error for a bad option.
Options parseArguments(const std::vector<std::string>& args);
// The --help text.
std::string helpText();
// The whole program: returns the exit status (0 done, 1 failure, 2 bad usage).
int katuvaMain(int argc, char** argv);

// ---- more kinds of image (sources.cpp, partitions.cpp, archive.cpp, floppy.cpp, imd.cpp) -----
// The disks of a SOURCE: one for a folder, a floppy image, a CD image or a ZIP archive, one per
// FAT partition of a hard-disk image. Throws Error naming the SOURCE.
std::vector<Disk> readSourceDisks(const std::string& source, const Options& options);
// One partition of a hard-disk image, where it lies and what it holds.
struct Partition {
  int number = 0;            // partition number as the table gives it (1, 2, ...)
  std::uint64_t offset = 0;  // first byte in the image
  std::uint64_t size = 0;    // bytes
  std::string type;          // file system found in it ("vfat", "ext4"; empty if none)
};
// The partitions of an image read with libblkid; false when it has no partition table.
bool readPartitions(const std::string& path, std::vector<Partition>& partitions);
// The disks of a partitioned image: one per FAT partition, read with mdir at its offset.
std::vector<Disk> readPartitionedImage(const std::string& path,
                                       const std::vector<Partition>& partitions);
// An ISO 9660 CD image or a ZIP archive as one disk: its top level, no bytes free.
Disk readArchive(const std::string& path, const std::string& label);
// A floppy image of a kind libdsk reads ("tele", "copyqm", "cfi", "apridisk"), converted to a
// raw image with dsktrans in a private temporary folder and read with mdir.
Disk readLibdskImage(const std::string& path, const std::string& type, const std::string& kind);
// An ImageDisk (.IMD) image's sectors in order, as a raw image. Throws Error naming `source`.
std::string imdToRaw(const std::string& imd, const std::string& source);
// An ImageDisk image converted with imdToRaw in a private temporary folder and read with mdir.
Disk readImdImage(const std::string& path);

// ---- captured DIR output (import.cpp) --------------------------------------------------------
// The disks of DIR output captured on DOS 2 to 6 or Windows 9x; every line that belongs to no
// disk adds a warning naming `fileName` and its line number.
std::vector<Disk> importCapture(const std::string& text, const std::string& fileName,
                                std::vector<std::string>& warnings);
// The disks of the capture in file `path` (see importCapture).
std::vector<Disk> importFile(const std::string& path, std::vector<std::string>& warnings);

}  // namespace katuva
