// Reading and writing host files: all of a buffer written, the rest of a descriptor read, a
// whole regular file read, bytes read from a place in a file, and where an output goes.
//
// Every output file of the suite is opened through openOutputFile or replaced through
// ReplacingFile (replace.h), and its target found through outputTarget, all three walking the
// path through OutputPath (output_path.h): a rule that holds for every output (what may be
// written in a shared folder) belongs there.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "host/output_path.h"

namespace host {

// Writes all of bytes to fd, retrying after interruptions. False when a write fails (errno
// set; ENOSPC when the device took nothing). Async-signal-safe: a signal handler may use it.
bool writeAll(int fd, std::string_view bytes);

// Appends what fd has left to read to out, retrying after interruptions. False on a read
// error (errno set).
bool readRest(int fd, std::string& out);

// Reads up to size bytes into buffer, retrying after interruptions: the count read, 0 at the
// end, -1 on an error (errno set).
ssize_t readSome(int fd, char* buffer, std::size_t size);

// text without blanks at either end.
std::string_view trimmed(std::string_view text);

// What reading a whole file found.
enum class ReadOutcome {
  Read,        // bytes holds the file
  Missing,     // no such file
  NotRegular,  // a folder, a named pipe, a device or a socket
  Failed,      // it could not be opened or read (error says why)
};

// A whole regular file and its status.
struct WholeFile {
  ReadOutcome outcome = ReadOutcome::Failed;
  int error = 0;        // errno of a failure
  std::string bytes;    // the file's bytes (Read)
  struct stat info {};  // its status (Read)
};

// Reads the whole regular file at path. It is opened without waiting, so a named pipe given
// by mistake is refused instead of waited on.
WholeFile readWholeFile(const std::string& path);

// Up to count bytes of the file at path from byte at (fewer at its end, none when it cannot
// be read).
std::string bytesAt(const std::string& path, std::size_t count, off_t at);

// The offset of the first byte c of fd at or after from, read in chunks with pread (the file
// offset stays); -1 when there is none.
off_t findByte(int fd, off_t from, char c);

// The folder part of a path ("." when it has none, "/" for a file in the root).
std::string folderOf(const std::string& path);

// The mode a new file gets: 0666 less the user's mask.
mode_t newFileMode();

// Flushes the folder of path, so that a rename or a new name in it is on the disk.
void syncFolderOf(const std::string& path);

// A modification time as the local date and time, to the minute.
struct LocalTime {
  int year = 1980;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;     // 0-23
  int minute = 0;   // 0-59
};
LocalTime localTimeOf(std::time_t when);

}  // namespace host
