// The command line of katuva and the run from the first SOURCE to the written listing file.
// Wrong command lines, write errors of what it prints and the exit statuses are those of the
// other programs of the suite.
#include "katuva/cli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <set>

#include "host/cleanup.h"
#include "host/escape.h"
#include "host/io.h"
#include "katuva/check.h"
#include "katuva/disk.h"
#include "katuva/error.h"
#include "katuva/import.h"
#include "katuva/kinds.h"
#include "katuva/listing.h"
#include "katuva/names.h"
#include "katuva/output.h"

#ifndef SUITE_VERSION
#define SUITE_VERSION "0"
#endif

namespace katuva {

namespace {

// Run state of one katuva call.
struct Run {
  Options options;                    // what the user asked for
  std::vector<Disk> disks;            // every SOURCE read, in order
  std::vector<std::string> warnings;  // shown on standard error before the file is written
  std::vector<std::string> notes;     // choices made, shown on standard error likewise
  std::set<std::string> labels;       // labels in use in the file, upper case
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

// Writes the warnings of every disk to standard error.
void showWarnings(const Run& run) {
  for (const std::string& note : run.notes) say(note);
  for (const std::string& warning : run.warnings) say("warning: " + warning);
}

// The warning for a --disk-size that no SOURCE uses.
void warnUnusedDiskSize(Run& run) {
  if (!run.options.diskSize) return;
  for (const Disk& disk : run.disks) {
    if (disk.fromFolder) return;
  }
  run.warnings.push_back("--disk-size is ignored: no SOURCE is a folder");
}

// Reads every SOURCE into the run, in order; the first failure ends the run. A disk of more
// entries than the analysers read is split, and every label is made unique in the file.
void readAll(Run& run) {
  run.labels = labelsInFile(run.options.outFile);
  for (const std::string& source : run.options.sources) {
    std::vector<Disk> reads = run.options.mode == Mode::Import
                                  ? finishDisks(importFile(source, run.warnings), run.options)
                                  : readSource(source, run.options);
    for (Disk& read : reads) {
      if (read.source.empty()) read.source = source;
      for (Disk& disk : splitDisk(read, run.labels)) {
        for (const std::string& warning : disk.warnings) run.warnings.push_back(warning);
        for (const std::string& note : disk.notes) run.notes.push_back(note);
        for (const std::string& warning : layoutWarnings(disk)) run.warnings.push_back(warning);
        run.disks.push_back(std::move(disk));
      }
    }
  }
  warnUnusedDiskSize(run);
}

// The warnings for a listing file that now passes an analyser's capacity, saying where each
// stops; `added` is what was written (all there is of standard output).
void warnCapacity(const std::string& outFile, const std::string& added) {
  const std::vector<std::string> stops =
      outFile == kStandardStream ? capacityWarningsOf(added, "standard output")
                                 : capacityWarnings(host::outputTarget(outFile), outFile);
  for (const std::string& stop : stops) say("warning: " + stop);
}

// The listings of all disks read, one after another.
std::string allListings(const Run& run) {
  std::string text;
  for (const Disk& disk : run.disks) text += diskListing(disk);
  return text;
}

}  // namespace

Options parseArguments(const std::vector<std::string>& args) {
  Options options;
  ModesSeen modes;
  bool onlySources = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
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
  return options;
}

std::string helpText() {
  return "Usage: katuva [-o FILE] [--disk-size BYTES] [--dir] [--force] SOURCE...\n"
         "       katuva [-o FILE] [--dir] --import CAPTURE...\n"
         "       katuva --check FILE...\n"
         "       katuva -h | --help | --version\n"
         "Append a DIR listing of each SOURCE to FILE, for KATUVC and KATUVB to analyse;\n"
         "or check that listing files will be read right by them.\n"
         "\n"
         "  SOURCE             a folder or a FAT floppy or disk image (.img, .ima, .dsk,\n"
         "                     ...): every file on it, hidden ones too, the top folder\n"
         "                     first, then each folder below it as DIR /S shows them;\n"
         "                     a hard-disk image (MBR or GPT): one disk per FAT partition;\n"
         "                     an ISO 9660 CD image or a ZIP archive (0 bytes free);\n"
         "                     a TeleDisk, CopyQM, CFI, APRIDISK or ImageDisk floppy image\n"
         "  --import CAPTURE   the arguments are DIR output captured on DOS 2-6 or\n"
         "                     Windows 9x: every disk in them is appended\n"
         "  -o, --output FILE  the listing file (default LIST.TEM, made when missing;\n"
         "                     - for standard output)\n"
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
    case Mode::Import:
      if (run.options.sources.empty()) throw usageError("--import wants a CAPTURE file");
      break;
    case Mode::List:
      if (run.options.sources.empty()) throw usageError("no SOURCE given");
      break;
  }
  checkOutputFile(run.options.outFile);
  host::catchEndingSignals();  // no temporary file or folder of the run outlives a signal
  readAll(run);
  showWarnings(run);
  const std::string added = allListings(run);
  appendToFile(run.options.outFile, added);
  warnCapacity(run.options.outFile, added);
  return 0;
}

}  // namespace

int katuvaMain(int argc, char** argv) {
  Run run;
  try {
    return runSteps(run, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Error& error) {
    if (error.kind != ErrorKind::Usage) {
      say(error.what());
      return 1;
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
