// The command line of katuva and the run from the first SOURCE to the written listing file.
// Wrong command lines, write errors of what it prints and the exit statuses are those of the
// other programs of the suite.
#include "katuva/cli.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <new>
#include <set>
#include <unordered_set>

#include "host/cleanup.h"
#include "host/escape.h"
#include "host/io.h"
#include "katuva/check.h"
#include "katuva/cue.h"
#include "katuva/disk.h"
#include "katuva/error.h"
#include "katuva/find.h"
#include "katuva/import.h"
#include "katuva/kinds.h"
#include "katuva/listing.h"
#include "katuva/names.h"
#include "katuva/output.h"
#include "katuva/report.h"

#ifndef SUITE_VERSION
#define SUITE_VERSION "0"
#endif

namespace katuva {

namespace {

// Run state of one katuva call.
struct Run {
  Options options;             // what the user asked for
  std::vector<Disk> reads;     // the disks of every SOURCE read, in order, as read
  std::vector<Disk> disks;     // the disks written, labels final, split where too large
  std::vector<int> replacing;  // per disk written: the block it replaces, -1 appended
  std::vector<std::string> importWarnings;  // --import: lines that belong to no disk
  Gathered warnings;                        // shown on standard error before the file is written
  Gathered notes;                           // choices made, shown on standard error likewise
  std::size_t sourcesRead = 0;              // SOURCEs read
  std::size_t leftOut = 0;                  // SOURCEs left out (-k)
  std::uint64_t records = 0;                // records the analysers make of the disks written
};

// The byte count of a --disk-size value: digits only.
std::uint64_t parseBytes(const std::string& text) {
  bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  errno = 0;
  unsigned long long value = digits ? std::strtoull(text.c_str(), nullptr, 10) : 0;
  if (!digits || errno == ERANGE) {
    throw usageError("--disk-size wants a number of bytes, not '" + text + "'");
  }
  if (value > kMostFree) {
    throw usageError("--disk-size " + text + " is more than the " + std::to_string(kMostFree) +
                     " bytes the summary line can show");
  }
  return value;
}

// The record count of a --split value: a whole number of at least 2 (a disk of no entries).
std::size_t parseSplit(const std::string& text) {
  bool digits = !text.empty() && text.size() < 10 &&
                text.find_first_not_of("0123456789") == std::string::npos;
  const unsigned long value = digits ? std::strtoul(text.c_str(), nullptr, 10) : 0;
  if (value < 2) {
    throw usageError(
        "--split wants a number of records of at least 2 (3299 for KATUVC, 999 for "
        "KATUVB), not '" +
        text + "'");
  }
  return value;
}

// The value of an option that takes one: "--opt=V", "-oV" or the next argument.
std::string optionValue(const std::vector<std::string>& args, std::size_t& i,
                        const std::string& option) {
  const std::string& arg = args[i];
  if (arg.rfind(option + "=", 0) == 0) return arg.substr(option.size() + 1);
  if (option.size() == 2 && arg.size() > 2) return arg.substr(2);
  if (i + 1 >= args.size()) throw usageError(option + " wants a value");
  return args[++i];
}

// True when `arg` is `option` itself or its "=value" or (short option) joined form.
bool isOption(const std::string& arg, const std::string& option) {
  if (arg == option || arg.rfind(option + "=", 0) == 0) return true;
  return option.size() == 2 && arg.rfind(option, 0) == 0;
}

// The modes a command line names: --help before --version before the one work mode.
struct ModesSeen {
  bool help = false;
  bool version = false;
  Mode work = Mode::List;
  std::string workOption;  // the option that chose the work mode ("" for List)

  // Notes a work mode; a second, different one contradicts the first.
  void choose(Mode mode, const std::string& option) {
    if (!workOption.empty() && work != mode) {
      throw usageError(workOption + " and " + option + " cannot be given together");
    }
    work = mode;
    workOption = option;
  }
  Mode mode() const { return help ? Mode::Help : version ? Mode::Version : work; }
};

// Writes one message line to standard error, its names made safe for the terminal.
void say(const std::string& message) {
  std::cerr << "katuva: " << host::escapedForTerminal(message) << "\n";
}

// Writes text to standard output; Error when it cannot all be written.
void print(const std::string& text) {
  errno = 0;
  if (!(std::cout << text << std::flush)) {
    throw Error(std::string("write error on standard output: ") +
                std::strerror(errno ? errno : EIO));
  }
}

// Writes the gathered notes and warnings to standard error.
void showWarnings(const Run& run) {
  for (const std::string& line : run.notes.lines("")) say(line);
  for (const std::string& line : run.warnings.lines("warning: ")) say(line);
}

// The warning for a --disk-size that no SOURCE uses.
void warnUnusedDiskSize(Run& run) {
  if (!run.options.diskSize) return;
  for (const Disk& disk : run.reads) {
    if (disk.fromFolder) return;
  }
  run.warnings.add("", "--disk-size is ignored: no SOURCE is a folder");
}

// True when a SOURCE's name ends in .cue, in any case (a CUE sheet goes by its name).
bool isCueSheetName(const std::string& source) {
  return source.size() > 4 && ::strcasecmp(source.c_str() + source.size() - 4, ".cue") == 0;
}

// The disks of one SOURCE, as its kind (or --import) reads it.
std::vector<Disk> readOne(Run& run, const std::string& source) {
  std::vector<Disk> reads = run.options.mode == Mode::Import
                                ? finishDisks(importFile(source, run.importWarnings), run.options)
                                : readSource(source, run.options);
  for (Disk& read : reads) {
    if (read.source.empty()) read.source = source;
  }
  return reads;
}

// The files holding the data tracks of the CUE sheets among the SOURCEs, each by its device
// and inode with the sheet that names it.
std::map<std::pair<dev_t, ino_t>, std::string> filesOfSheets(const Options& options) {
  std::map<std::pair<dev_t, ino_t>, std::string> files;
  if (options.mode == Mode::Import) return files;
  for (const std::string& source : options.sources) {
    if (!isCueSheetName(source)) continue;
    const std::string data = cueDataFile(source);
    struct stat info {};
    if (!data.empty() && ::stat(data.c_str(), &info) == 0) {
      files.emplace(std::make_pair(info.st_dev, info.st_ino), source);
    }
  }
  return files;
}

// The CUE sheet among the SOURCEs that reads `source` already ("" when none does): a BIN
// given beside its sheet (as `katuva *` gives both) is one CD, read once.
std::string sheetReading(const std::map<std::pair<dev_t, ino_t>, std::string>& sheetFiles,
                         const std::string& source) {
  struct stat info {};
  if (sheetFiles.empty() || isCueSheetName(source) || ::stat(source.c_str(), &info) != 0) return "";
  const auto found = sheetFiles.find(std::make_pair(info.st_dev, info.st_ino));
  return found == sheetFiles.end() ? "" : found->second;
}

// Reads every SOURCE into the run, in order. Without -k the first failure ends the run; with
// it, a SOURCE that fails is named with the reason and left out.
void readAll(Run& run) {
  Progress progress(run.options.sources.size());
  const auto sheetFiles = filesOfSheets(run.options);
  for (std::size_t i = 0; i < run.options.sources.size(); ++i) {
    const std::string& source = run.options.sources[i];
    progress.at(i, source);
    if (const std::string sheet = sheetReading(sheetFiles, source); !sheet.empty()) {
      run.notes.add(source, source + ": read through its CUE sheet " + sheet);
      ++run.sourcesRead;
      continue;
    }
    try {
      for (Disk& disk : readOne(run, source)) run.reads.push_back(std::move(disk));
      ++run.sourcesRead;
    } catch (const Error& error) {
      if (!run.options.keepGoing || error.kind == ErrorKind::Usage) throw;
      progress.clear();
      say(std::string(error.what()) + "; left out");
      ++run.leftOut;
    }
  }
  progress.clear();
  for (const std::string& warning : run.importWarnings) run.warnings.add("", warning);
  warnUnusedDiskSize(run);
}

// The stem of a SOURCE's file name, for the label of a disk that has none.
std::string sourceStem(const std::string& source) {
  std::string name = source;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// With --replace a disk must be found again by its label: one without gets its SOURCE's name.
void labelForReplace(Run& run) {
  if (!run.options.replace) return;
  for (Disk& disk : run.reads) {
    if (!disk.label.empty()) continue;
    disk.label = labelFromName(sourceStem(disk.source));
    if (disk.label.empty()) disk.label = "NO LABEL";
    run.notes.add(disk.source, disk.source + ": no volume label; labelled " + disk.label +
                                   " so that --replace finds it again");
  }
}

// True when a label of the listing file can clash with a label the run writes: it is one of
// `stems`, or one of them cut and numbered ("GAMES~2", "FP-COMPI~10").
bool clashes(const std::string& label, const std::unordered_set<std::string>& stems,
             const std::unordered_set<std::string>& prefixes) {
  if (stems.count(label) != 0) return true;
  const std::size_t tilde = label.find_last_of('~');
  if (tilde == std::string::npos || tilde + 1 >= label.size() ||
      label.find_first_not_of("0123456789", tilde + 1) != std::string::npos) {
    return false;
  }
  return prefixes.count(std::string(host::trimmed(label.substr(0, tilde)))) != 0;
}

// The labels the run will write from, upper case, and every start of them (what "~n" may cut
// them to).
void labelStems(const Run& run, std::unordered_set<std::string>& stems,
                std::unordered_set<std::string>& prefixes) {
  for (const Disk& disk : run.reads) {
    std::string stem = disk.label;
    if (disk.entries.size() > kMostEntries && stem.empty()) stem = splitLabelBase(disk);
    stem = upperLabel(stem);
    if (stem.empty()) continue;
    stems.insert(stem);
    for (std::size_t n = 1; n <= stem.size(); ++n) {
      prefixes.insert(std::string(host::trimmed(stem.substr(0, n))));
    }
  }
}

// Gives every disk its final label and its place: split where it is too large, made unique
// against the listing file (or, with --replace, matched to the block of its label there).
void placeDisks(Run& run, const ListingScan& scan) {
  LabelBook book;
  if (!run.options.replace) {
    for (const FileBlock& block : scan.blocks) book.add(block.label);
  }
  std::vector<bool> used(scan.blocks.size(), false);
  for (Disk& read : run.reads) {
    for (Disk& disk : splitDisk(std::move(read), book)) {
      int block = -1;
      if (run.options.replace) {
        const std::string label = upperLabel(disk.label);
        for (std::size_t b = 0; b < scan.blocks.size() && block < 0; ++b) {
          if (!used[b] && scan.blocks[b].label == label) block = static_cast<int>(b);
        }
        if (block >= 0) used[static_cast<std::size_t>(block)] = true;
      }
      for (const std::string& warning : disk.warnings) run.warnings.add(disk.source, warning);
      for (const std::string& note : disk.notes) run.notes.add(disk.source, note);
      for (const std::string& warning : layoutWarnings(disk)) {
        run.warnings.add(disk.source, warning);
      }
      run.replacing.push_back(block);
      run.disks.push_back(std::move(disk));
    }
  }
  run.reads.clear();  // each read moved into its disks
  run.reads.shrink_to_fit();
}

// The disks as written, with the records the analysers make of each; a disk's entries are let
// go once its listing is made (only its listing is written).
std::vector<WrittenDisk> writtenDisks(Run& run) {
  std::vector<WrittenDisk> written;
  written.reserve(run.disks.size());
  for (Disk& disk : run.disks) {
    WrittenDisk one;
    one.label = disk.label;
    one.listing = diskListing(disk);
    one.records = 2 + disk.entries.size();
    one.source = disk.source;
    run.records += one.records;
    written.push_back(std::move(one));
    std::vector<Entry>().swap(disk.entries);
  }
  return written;
}

// The summary at the end of a run of several SOURCEs that someone watches (standard error is a
// terminal) or that has something to sum up (warnings, -k, --replace, --split); a quiet run of
// a script stays quiet.
void showSummary(const Run& run, const UpdateReport& report) {
  const std::size_t all = run.options.sources.size();
  const bool worth = ::isatty(STDERR_FILENO) == 1 || run.warnings.count() > 0 ||
                     run.options.replace || run.options.split;
  if (!run.options.keepGoing && (all <= 1 || !worth)) return;
  std::string line = std::to_string(run.sourcesRead) +
                     (run.sourcesRead == 1 ? " source read, " : " sources read, ") +
                     std::to_string(run.disks.size()) +
                     (run.disks.size() == 1 ? " disk written" : " disks written");
  if (run.options.replace) {
    line += " (" + std::to_string(report.replaced) + " replaced, " +
            std::to_string(report.unchanged) + " unchanged, " + std::to_string(report.appended) +
            " appended)";
  }
  line += ", " + std::to_string(run.records) + " records, " + std::to_string(run.leftOut) +
          " left out, " + std::to_string(run.warnings.count()) +
          (run.warnings.count() == 1 ? " warning" : " warnings");
  say(line);
  if (run.leftOut > 0) {
    say(std::to_string(run.leftOut) + " of " + std::to_string(all) + " sources left out");
  }
}

// The warnings for the listing files written that now pass an analyser's capacity, saying
// where each stops (of standard output, the disks written are all there is to count).
void warnCapacity(const Run& run, const std::vector<WrittenDisk>& disks,
                  const UpdateReport& report) {
  std::vector<std::string> stops;
  if (run.options.outFile == kStandardStream) {
    std::string written;
    for (const WrittenDisk& disk : disks) written += disk.listing;
    stops = capacityWarningsOf(written, "standard output");
  } else {
    for (const std::string& file : report.written) {
      for (std::string& stop : capacityWarnings(host::outputTarget(file), file)) {
        stops.push_back(std::move(stop));
      }
    }
  }
  for (const std::string& stop : stops) say("warning: " + stop);
}

// The SOURCEs read, the listing file brought up to date under its lock.
int listSources(Run& run) {
  checkOutputFile(run.options.outFile, run.options.sources);
  host::catchEndingSignals();  // no temporary file or folder of the run outlives a signal
  readAll(run);
  labelForReplace(run);
  std::unordered_set<std::string> stems, prefixes;
  labelStems(run, stems, prefixes);
  ListingOutput output(run.options);
  const ListingScan& scan =
      output.open([&](const std::string& label) { return clashes(label, stems, prefixes); });
  placeDisks(run, scan);
  showWarnings(run);
  UpdateReport report;
  const std::vector<WrittenDisk> disks = writtenDisks(run);
  if (!run.disks.empty()) report = output.write(disks, run.replacing);
  for (const std::string& warning : report.warnings) say("warning: " + warning);
  if (!run.disks.empty()) warnCapacity(run, disks, report);
  showSummary(run, report);
  return run.leftOut > 0 ? 1 : 0;
}

}  // namespace

Options parseArguments(const std::vector<std::string>& args) {
  Options options;
  ModesSeen modes;
  bool onlySources = false;
  std::size_t first = 0;
  if (!args.empty() && (args[0] == "find" || args[0] == "export")) {
    modes.choose(args[0] == "find" ? Mode::Find : Mode::Export, args[0]);
    first = 1;
  }
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlySources || arg == kStandardStream || arg.empty() || arg[0] != '-') {
      options.sources.push_back(arg);
    } else if (arg == "--") {
      onlySources = true;
    } else if (arg == "--import") {
      modes.choose(Mode::Import, arg);
    } else if (arg == "--check") {
      modes.choose(Mode::Check, arg);
    } else if (arg == "--help" || arg == "-h") {
      modes.help = true;
    } else if (arg == "--version") {
      modes.version = true;
    } else if (arg == "-k" || arg == "--keep-going") {
      options.keepGoing = true;
    } else if (arg == "--replace") {
      options.replace = true;
    } else if (isOption(arg, "-s") || isOption(arg, "--split")) {
      options.split = parseSplit(optionValue(args, i, arg.rfind("--", 0) == 0 ? "--split" : "-s"));
    } else if (isOption(arg, "-f") || isOption(arg, "--file")) {
      options.listings.push_back(optionValue(args, i, arg.rfind("--", 0) == 0 ? "--file" : "-f"));
    } else if (isOption(arg, "-o") || isOption(arg, "--output")) {
      options.outFile = optionValue(args, i, arg.rfind("--", 0) == 0 ? "--output" : "-o");
    } else if (isOption(arg, "--disk-size")) {
      options.diskSize = parseBytes(optionValue(args, i, "--disk-size"));
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "--dir") {
      options.plainDir = true;
    } else {
      throw usageError("unknown option '" + arg + "'");
    }
  }
  if (options.outFile.empty()) throw usageError("-o wants a file name");
  options.mode = modes.mode();
  if (options.mode == Mode::Find) options.patterns = std::move(options.sources);
  if (options.mode == Mode::Find || options.mode == Mode::Export) {
    options.sources.clear();
    if (options.listings.empty()) options.listings.push_back("LIST.TEM");
  }
  return options;
}

std::string helpText() {
  return "Usage: katuva [-k] [--replace] [-s N] [-o FILE] [--disk-size BYTES] [--dir]\n"
         "              [--force] SOURCE...\n"
         "       katuva [-k] [--replace] [-s N] [-o FILE] [--dir] --import CAPTURE...\n"
         "       katuva --check FILE...\n"
         "       katuva find PATTERN... [-f FILE]...\n"
         "       katuva export [-f FILE]\n"
         "       katuva -h | --help | --version\n"
         "Append a DIR listing of each SOURCE to FILE, for KATUVC and KATUVB to analyse;\n"
         "check listing files, find files in them or export them as CSV.\n"
         "\n"
         "  SOURCE             a folder or a FAT floppy or disk image (.img, .ima, .dsk,\n"
         "                     ...): every file on it, hidden ones too, the top folder\n"
         "                     first, then each folder below it as DIR /S shows them;\n"
         "                     a hard-disk image (MBR or GPT): one disk per FAT partition,\n"
         "                     also as VHD, VHDX, VMDK, qcow2 or VDI (through qemu-img);\n"
         "                     an ISO 9660 CD image, raw (BIN/CUE) too (0 bytes free);\n"
         "                     a ZIP, 7z, tar, cpio, CAB, LHA or RAR archive: each disk\n"
         "                     image in it a disk, else one disk of its files (0 bytes free);\n"
         "                     a compressed image (.gz, .xz, .bz2, .zst); a TeleDisk, CopyQM,\n"
         "                     CFI, APRIDISK, ImageDisk, DSK, EDSK, SAP, ... floppy image\n"
         "  --import CAPTURE   the arguments are DIR output captured on DOS 2-6 or\n"
         "                     Windows 9x: every disk in them is appended\n"
         "  -o, --output FILE  the listing file (default LIST.TEM, made when missing;\n"
         "                     - for standard output); it must be empty or a listing file\n"
         "  -k, --keep-going   leave out a SOURCE that cannot be read (named on standard\n"
         "                     error) and write the others; exit status 1\n"
         "  --replace          a disk whose label is in FILE replaces its listing there\n"
         "  -s, --split N      write FILE, then FILE2, FILE3, ... of at most N records each\n"
         "                     (3299 for KATUVC, 999 for KATUVB)\n"
         "  --disk-size BYTES  for folders: free bytes = BYTES less the bytes under the\n"
         "                     folder (e.g. 362496 for a 360 KB floppy, 1457664 for 1.44 MB);\n"
         "                     without it, the smallest floppy (360 KB to 2.88 MB) that\n"
         "                     holds them, full above 2.88 MB\n"
         "  --dir              list only what a plain DIR shows: the top folder, without\n"
         "                     hidden and system files\n"
         "  --force            also write a disk whose image is cut short or does not look\n"
         "                     like a FAT disk in raw sector order (refused without it)\n"
         "  --check FILE...    report, disk by disk, what the analysers would misread in\n"
         "                     each FILE, and where their capacity ends it (exit status 1\n"
         "                     when anything, 0 when none)\n"
         "  find PATTERN...    the entries of each listing FILE (-f, default LIST.TEM) whose\n"
         "                     NAME.EXT matches a pattern (*, ? or plain text, any case),\n"
         "                     by disk (exit status 0 found, 1 not found, 2 an error)\n"
         "  export             the entries of FILE as CSV: disk, label, name, extension,\n"
         "                     size, date, time, files and free bytes of the disk\n"
         "  -h, --help         show this help\n"
         "  --version          show the version\n"
         "A CAPTURE or a FILE given as - is read from standard input.\n"
         "\n"
         "Every SOURCE is read before FILE is touched; on any error FILE stays as it was.\n"
         "Exit status: 0 done, 1 a SOURCE or FILE failed (or --check found something),\n"
         "2 wrong command line.\n";
}

namespace {

// The run after the command line was taken apart: every SOURCE read, then the file written.
int runSteps(Run& run, const std::vector<std::string>& args) {
  run.options = parseArguments(args);
  const bool toStandardOutput = run.options.outFile == kStandardStream;
  switch (run.options.mode) {
    case Mode::Help:
      print(helpText());
      return 0;
    case Mode::Version:
      print(std::string("katuva ") + SUITE_VERSION + "\n");
      return 0;
    case Mode::Check:
      if (run.options.sources.empty()) throw usageError("--check wants a listing FILE");
      warnUnusedDiskSize(run);
      showWarnings(run);
      return checkFiles(run.options.sources);
    case Mode::Find:
      if (run.options.patterns.empty()) throw usageError("find wants a PATTERN");
      return findEntries(run.options.patterns, run.options.listings);
    case Mode::Export:
      if (run.options.listings.size() > 1) throw usageError("export takes one listing FILE");
      return exportEntries(run.options.listings.front());
    case Mode::Import:
      if (run.options.sources.empty()) throw usageError("--import wants a CAPTURE file");
      break;
    case Mode::List:
      if (run.options.sources.empty()) throw usageError("no SOURCE given");
      break;
  }
  if (toStandardOutput && (run.options.split || run.options.replace)) {
    throw usageError(std::string(run.options.split ? "--split" : "--replace") +
                     " needs a listing FILE, not standard output");
  }
  return listSources(run);
}

}  // namespace

int katuvaMain(int argc, char** argv) {
  Run run;
  try {
    return runSteps(run, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Error& error) {
    if (error.kind != ErrorKind::Usage) {
      say(error.what());
      return run.options.mode == Mode::Find ? 2 : 1;
    }
    say(error.what());
    std::cerr << "Try 'katuva --help' for more information.\n";
    return 2;
  } catch (const std::bad_alloc&) {
    say("out of memory; the listing file is left as it was");
    return 1;
  } catch (const std::exception& error) {
    say(std::string(error.what()) + "; the listing file is left as it was");
    return 1;
  } catch (...) {
    say("unexpected failure; the listing file is left as it was");
    return 1;
  }
}

}  // namespace katuva
