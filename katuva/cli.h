// The command line of katuva and the run from the first SOURCE to the written listing file.
#pragma once

#include <string>
#include <vector>

#include "katuva/options.h"

namespace katuva {

// Parses the arguments after the program name. Throws Error (ErrorKind::Usage) for a wrong
// command line.
Options parseArguments(const std::vector<std::string>& args);
// The --help text.
std::string helpText();
// The whole program: returns the exit status (0 done, 1 failure, 2 wrong command line).
int katuvaMain(int argc, char** argv);

}  // namespace katuva
