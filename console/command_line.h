// The command line of the full-screen programs: --help, --version, "--" and wrong arguments,
// answered before the terminal is touched.
#pragma once

#include <cstdio>
#include <string>

namespace console {

struct ProgramInfo {
  std::string name;            // "katuvc"
  std::string summary;         // one line for --help
  bool ignoreNoColor = false;  // HUEPICK renders colours even with NO_COLOR
  bool usesHostFiles = true;   // the printer, the drive folders and delay ticks apply (not HUEPICK)
};

// The text --help prints: the usage line and the environment variables the program reads.
std::string usageText(const ProgramInfo& info);

// Answers the command line argv[1..argc-1]: -1 when the program is to run (no arguments, or
// "--" alone), otherwise the exit status after the answer: 0 for -h, --help and --version
// (written to out; 1 with a message on err when out cannot be written), 2 for a wrong argument
// (one line naming it and a pointer to --help, on err).
int answerCommandLine(int argc, char** argv, const ProgramInfo& info, std::FILE* out = stdout,
                      std::FILE* err = stderr);

}  // namespace console
