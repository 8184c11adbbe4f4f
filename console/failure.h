// The failures that end a program, and its requested end.
#pragma once

#include <stdexcept>
#include <string>

namespace console {

// A failure that ends the program with its standard message ("File not found", "Disk full"),
// shown on the screen as it stands. detail says, for standard error, which file, host path or
// setting was involved ("looked for /home/u/LIST; DOS_DRIVE_C=/nonexistent").
struct Failure : std::runtime_error {
  explicit Failure(const std::string& message, std::string why = "")
      : std::runtime_error(message), detail(std::move(why)) {}
  std::string detail;
};

// Ends the program at once with an exit status: 0 for a stop chosen by the user, 130 for
// Ctrl+C (the break key).
struct ProgramEnd {
  int status = 0;
};

}  // namespace console
