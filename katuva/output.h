// The listing file: read for the labels already in it, and appended to by replacing it whole,
// so that a failed write leaves the old file as it was; "-" writes to standard output.
#pragma once

#include <set>
#include <string>

namespace katuva {

// The listing file's new content: `old` (trailing Ctrl-Z dropped, last line ended, its lines
// ended by CR LF when it held no CR at all) plus `added`.
std::string appendedContent(const std::string& old, const std::string& added);
// The labels of the volume lines in an existing listing file, upper case (none when missing).
std::set<std::string> labelsInFile(const std::string& path);
// Appends `added` to `path` by writing the whole new file beside it and renaming it over. The
// temporary file is removed when the run is ended by SIGHUP, SIGINT, SIGQUIT, SIGTERM or SIGPIPE.
void appendToFile(const std::string& path, const std::string& added);
// The whole content of a regular file ("-": standard input); Error when it is missing,
// unreadable or no regular file.
std::string fileContent(const std::string& path);
// Throws Error when `path` exists and is not a regular file (a device, a pipe, a folder).
void checkOutputFile(const std::string& path);
// The name a file is shown by in messages: "standard input" for "-", else the path.
std::string shownName(const std::string& path);

}  // namespace katuva
