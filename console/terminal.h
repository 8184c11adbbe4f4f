// The terminal backend (raw mode, renderer, key decoder, signals) and the entry point every
// full-screen program's main() calls.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/command_line.h"
#include "console/console.h"

namespace console {

// main() of a full-screen program: answers its command line (answerCommandLine), builds the
// console from the environment on the terminal, runs body through runProgram, restores the
// terminal at every exit (normal end, failure, Ctrl+C, signals) and returns the exit status.
int terminalMain(int argc, char** argv, const ProgramInfo& info,
                 const std::function<void(Console&)>& body);

}  // namespace console
