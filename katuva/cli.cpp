// The command line of katuva and the run from the first SOURCE to the written listing file.
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <new>

#include "katuva/katuva.h"

#ifndef SUITE_VERSION
#define SUITE_VERSION "0"
#endif

namespace katuva {

namespace {

// A wrong command line; shown with a pointer to --help and exit status 2.
struct UsageError : Error {
  using Error::Error;
};

// The byte count of a --disk-size value: digits only.
std::uint64_t parseBytes(const std::string& text) {
  bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  errno = 0;
  unsigned long long value = digits ? std::strtoull(text.c_str(), nullptr, 10) : 0;
  if (!digits || errno == ERANGE) {
    throw UsageError("--disk-size wants a number of bytes, not '" + text + "'");
  }
  if (value > kMostFree) {
    throw UsageError("--disk-size " + text + " is more than the " + std::to_string(kMostFree) +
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
  if (i + 1 >= args.size()) throw UsageError(option + " wants a value");
  return args[++i];
}

// True when `arg` is `option` itself or its "=value" or (short option) joined form.
bool isOption(const std::string& arg, const std::string& option) {
  if (arg == option || arg.rfind(option + "=", 0) == 0) return true;
  return option.size() == 2 && arg.rfind(option, 0) == 0;
}

// Writes one message line to standard error, its names made safe for the terminal.
void say(const std::string& message) {
  std::cerr << "katuva: " << shownText(message) << "\n";
}

// Writes the warnings of every disk to standard error.
void showWarnings(const Run& run) {
  for (const std::string& note : run.notes) say(note);
  for (const std::string& warning : run.warnings) say("warning: " + warning);
}

// Reads every SOURCE into the run, in order; the first failure ends the run. A disk of more
// entries than the analysers read is split, and every label is made unique in the file.
void readAll(Run& run) {
  run.labels = labelsInFile(run.options.outFile);
  for (const std::string& source : run.options.sources) {
    std::vector<Disk> reads = run.options.import ? importFile(source, run.warnings)
                                                 : readSourceDisks(source, run.options);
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
  bool onlySources = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlySources || arg == "-" || arg.empty() || arg[0] != '-') {
      options.sources.push_back(arg);
    } else if (arg == "--") {
      onlySources = true;
    } else if (arg == "--import") {
      options.import = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (isOption(arg, "-o") || isOption(arg, "--output")) {
      options.outFile = optionValue(args, i, arg.rfind("--", 0) == 0 ? "--output" : "-o");
    } else if (isOption(arg, "--disk-size")) {
      options.diskSize = parseBytes(optionValue(args, i, "--disk-size"));
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  if (options.outFile.empty()) throw UsageError("-o wants a file name");
  return options;
}

std::string helpText() {
  return "Usage: katuva [-o FILE] [--disk-size BYTES] SOURCE...\n"
         "       katuva --check FILE...\n"
         "Append a DIR listing of each SOURCE to FILE, for KATUVC and KATUVB to analyse;\n"
         "or check that listing files will be read right by them.\n"
         "\n"
         "  SOURCE             a folder (its top level, hidden names left out) or a FAT\n"
         "                     floppy or disk image (.img, .ima, .dsk, ...), read with mdir;\n"
         "                     a hard-disk image (MBR or GPT): one disk per FAT partition;\n"
         "                     an ISO 9660 CD image or a ZIP archive (0 bytes free);\n"
         "                     a TeleDisk, CopyQM, CFI, APRIDISK or ImageDisk floppy image\n"
         "  --import CAPTURE   the arguments are DIR output captured on DOS 2-6 or\n"
         "                     Windows 9x: every disk in them is appended\n"
         "  -o, --output FILE  the listing file (default LIST.TEM, made when missing)\n"
         "  --disk-size BYTES  for folders: free bytes = BYTES less the bytes under the\n"
         "                     folder (e.g. 362496 for a 360 KB floppy, 1457664 for 1.44 MB);\n"
         "                     without it, the smallest floppy (360 KB to 2.88 MB) that\n"
         "                     holds them, full above 2.88 MB\n"
         "  --check FILE...    report, disk by disk, what the analysers would misread in\n"
         "                     each FILE (exit status 1 when anything, 0 when none)\n"
         "  -h, --help         show this help\n"
         "  --version          show the version\n"
         "\n"
         "Every SOURCE is read before FILE is touched; on any error FILE stays as it was.\n"
         "Exit status: 0 done, 1 a SOURCE or FILE failed (or --check found something),\n"
         "2 wrong command line.\n";
}

namespace {

// The run after the command line was taken apart: every SOURCE read, then the file written.
int runSteps(Run& run, const std::vector<std::string>& args) {
  run.options = parseArguments(args);
  if (run.options.help) {
    std::cout << helpText();
    return 0;
  }
  if (run.options.version) {
    std::cout << "katuva " << SUITE_VERSION << "\n";
    return 0;
  }
  if (run.options.check) {
    if (run.options.sources.empty()) throw UsageError("--check wants a listing FILE");
    return checkFiles(run.options.sources);
  }
  if (run.options.sources.empty()) throw UsageError("no SOURCE given");
  checkOutputFile(run.options.outFile);
  readAll(run);
  showWarnings(run);
  appendToFile(run.options.outFile, allListings(run));
  return 0;
}

}  // namespace

int katuvaMain(int argc, char** argv) {
  Run run;
  try {
    return runSteps(run, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    say(std::string(error.what()) + " (try katuva --help)");
    return 2;
  } catch (const Error& error) {
    say(error.what());
    return 1;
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
