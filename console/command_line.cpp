// The command line of the full-screen programs. They take no operands: everything is asked
// on the screen, so the only arguments are the usual answers about the program itself.
#include "console/command_line.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "host/escape.h"

namespace console {

namespace {

// Writes text to out and flushes it; false (errno set) when it could not all be written.
bool writeAll(std::FILE* out, const std::string& text) {
  errno = 0;
  const bool written = std::fputs(text.c_str(), out) >= 0;
  return std::fflush(out) == 0 && written && !std::ferror(out);
}

// Writes the answer to --help or --version: 0, or 1 with a message on err.
int answer(const std::string& text, const ProgramInfo& info, std::FILE* out, std::FILE* err) {
  if (writeAll(out, text)) return 0;
  const int error = errno ? errno : EIO;
  std::fprintf(err, "%s: write error on standard output: %s\n", info.name.c_str(),
               std::strerror(error));
  return 1;
}

// A wrong command line: one line saying what is wrong, the pointer to --help, status 2.
int wrongArgument(const std::string& what, const ProgramInfo& info, std::FILE* err) {
  std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", info.name.c_str(),
               what.c_str(), info.name.c_str());
  return 2;
}

}  // namespace

std::string usageText(const ProgramInfo& info) {
  std::string text = info.name + " - " + info.summary + "\n" + "Usage: " + info.name +
                     " [-h | --help | --version]\n"
                     "Runs full screen on the terminal (80 x 25) and asks everything on the "
                     "screen.\n"
                     "\n"
                     "Environment:\n";
  if (info.usesHostFiles) {
    text +=
        "  DOS_LPT1        printer: a file the output is appended to, or |command\n"
        "                  (default LPT1.PRN)\n"
        "  DOS_LPT1_TIMEOUT\n"
        "                  seconds the printer may take no output before the run fails\n"
        "                  (default 30)\n"
        "  DOS_DRIVE_A..DOS_DRIVE_Z\n"
        "                  folder of a drive letter (default: the current folder)\n"
        "  DOS_TICK_MS     length of one delay tick in milliseconds (default 5)\n";
  }
  text +=
      "  DOS_CLOCK       frozen clock, YYYY-MM-DD HH:MM:SS\n"
      "  NO_COLOR        set and not empty: no colours, light backgrounds as reverse\n"
      "                  video" +
      std::string(info.ignoreNoColor ? " (ignored by " + info.name + ")" : "") +
      "\n"
      "  COLORTERM       truecolor or 24bit: the exact CGA colours; else as TERM allows\n"
      "  TERM            the terminal, looked up in terminfo: its colours, and whether\n"
      "                  it can move the cursor (TERM=dumb cannot and is refused)\n"
      "  LC_ALL, LC_CTYPE, LANG\n"
      "                  the locale: its character set is the screen's and the keys'\n"
      "  ESCDELAY        milliseconds a lone Esc waits for the rest of a key\n"
      "                  (default 40)\n"
      "  DOS_KEYDUMP     1: show the bytes each key sends and the key read (q q ends)\n";
  return text;
}

int answerCommandLine(int argc, char** argv, const ProgramInfo& info, std::FILE* out,
                      std::FILE* err) {
  if (argc < 2) return -1;
  const std::string_view arg = argv[1];
  if (arg == "-h" || arg == "--help") return answer(usageText(info), info, out, err);
  if (arg == "--version") return answer(info.name + " " + SUITE_VERSION + "\n", info, out, err);
  if (arg == "--" && argc == 2) return -1;
  if (arg == "--")
    return wrongArgument("unexpected argument '" + host::escapedForTerminal(argv[2]) + "'", info,
                         err);
  if (arg.size() > 1 && arg[0] == '-') {
    return wrongArgument("unknown option '" + host::escapedForTerminal(arg) + "'", info, err);
  }
  return wrongArgument("unexpected argument '" + host::escapedForTerminal(arg) + "'", info, err);
}

}  // namespace console
