// The failures of a katuva run, by kind: the message is for the person ("katuva: <message>"),
// the kind for the code that decides what follows (the dispatcher passes a SOURCE that is not
// of a kind on to the next kind; a wrong command line gets exit status 2).
#pragma once

#include <stdexcept>
#include <string>

namespace katuva {

enum class ErrorKind {
  Failed,       // a SOURCE or the listing file could not be read or written
  Usage,        // a wrong command line
  MissingTool,  // a program or library a kind needs is not there (tool and package say which)
  NotThisKind,  // the SOURCE is not of the kind that tried it: the next kind may read it
  Damaged,      // the SOURCE is of its kind but cannot be read as one
};

struct Error : std::runtime_error {
  explicit Error(const std::string& message, ErrorKind why = ErrorKind::Failed)
      : std::runtime_error(message), kind(why) {}
  ErrorKind kind;
  std::string tool;     // MissingTool: the program ("dsktrans") or library ("libblkid")
  std::string package;  // MissingTool: the Debian package that brings it
};

// A wrong command line.
inline Error usageError(const std::string& message) {
  return Error(message, ErrorKind::Usage);
}

// A SOURCE some kind cannot read because tool (from package) is missing; message says so.
inline Error missingTool(const std::string& message, const std::string& tool,
                         const std::string& package) {
  Error error(message, ErrorKind::MissingTool);
  error.tool = tool;
  error.package = package;
  return error;
}

}  // namespace katuva
