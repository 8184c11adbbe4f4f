// The numbered files of a run: sequential input read as a stream, buffered sequential output,
// output that replaces its file whole when closed, random files with a record length, and
// "LPT1:" as a file name for the printer. Failures throw console::Failure with the standard
// message.
#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/hostnames.h"
#include "console/printer.h"
#include "host/lock.h"

namespace console {

// Output: replaces the file at once. Replace: replaces it only when the file is closed at a
// normal end (written beside it and renamed over it); an abandoned one leaves it as it was.
enum class FileMode { Input, Output, Append, Random, Replace };

class FileTable {
 public:
  static constexpr long kLastRecord = 16777215;  // highest record number of a random file

  FileTable(const HostNames& names, Printer& printer);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Opens file n (1-15). Input: Failure("File not found") when missing; an input must be a
  // regular file (a named pipe, a device or a folder gives Failure("Bad file name")). Output
  // and Replace: a regular file or a character device (written directly); a named pipe, a
  // socket or a folder gives Failure("Bad file name"). Random: record length fixed. "LPT1:"
  // opens the printer (output modes only). Failure("File already open") when n is open.
  void open(int n, std::string_view name, FileMode mode, int recordLength);
  bool isOpen(int n) const;
  // End-of-file test: true when no data remains (byte 26 ends the data).
  bool eof(int n);
  // Read item: skips leading blanks; up to a comma or the end of the line; a quoted item runs
  // to the closing quote. Failure("Input past end") at the end of the file.
  std::string readItem(int n);
  void readItem(int n, std::string& item);  // the same into item, its room kept
  // Read line: up to CR (a LF right after it belongs to it), at most 255 characters, NUL
  // dropped. A file with no CR at all is read with LF as the line end.
  std::string readLine(int n);
  void readLine(int n, std::string& line);  // the same into line, its room kept
  // The next byte of input file n without taking it (the byte 26 as any other); -1 at the end
  // of the file.
  int peekByte(int n);
  // Takes up to count bytes of input file n as they are (the byte 26 as any other).
  std::string takeBytes(int n, size_t count);
  // From now on input file n reads text in place of the rest of its file (which is closed):
  // lines, items and the end-of-file test read the text as they read a file.
  void readFromText(int n, std::string text);
  // Writes characters to output file n (honours the device width of "LPT1:").
  void write(int n, std::string_view bytes);
  void lineEnd(int n);  // CR LF
  int column(int n) const;
  // Random access: the bytes of record (1-based) of file n; Failure("Bad record number")
  // below 1. Bytes past the end of the file read as NUL. The view stays valid until the file
  // is closed. A whole record of an open random file is found here, anything else (a record
  // past the end, a failure) by recordOrFailure.
  std::string_view getRecord(int n, long record) {
    if (n >= 1 && n < static_cast<int>(randoms_.size()) && record >= 1 && record <= kLastRecord) {
      const RandomRecords& r = randoms_[n];
      const size_t start = static_cast<size_t>(record - 1) * r.recordLength;
      if (r.data != nullptr && start + r.recordLength <= r.size) {
        return {r.data + start, r.recordLength};
      }
    }
    return recordOrFailure(n, record);
  }
  // Closes file n; a file that was written is ended with the byte 26 (a Replace file then
  // takes the place of the old one).
  void close(int n);
  void closeAll();
  // The run ends by a break or a failure: every file is closed, but a Replace file is
  // dropped and its old file left as it was; the lock of lockFile goes. Never throws.
  void abandonAll();
  // Line width of a device opened later as an output file ("LPT1:").
  void setDeviceWidth(std::string_view device, int width);
  // What the host file (device, inode) is to this run when it opened it ("input file",
  // "output file"), "" when the run never opened it.
  std::string roleOf(dev_t device, ino_t inode) const;
  // Locks the host file of a DOS name for the run, so that no other run works in it at the
  // same time (KATUVC's work file): locked until lockFile is called again or the table goes,
  // whatever is opened and closed meanwhile. A missing file is made for the lock and removed
  // again at the end when nothing was ever written to it. False when another run holds its
  // lock; true when it is locked, and when it cannot be locked at all (a name that cannot be
  // opened is left to the open that follows to report).
  bool lockFile(std::string_view name);

 private:
  struct File;
  File& get(int n);
  std::string_view recordOrFailure(int n, long record);
  // What getRecord reads of an open random file n, held in memory from its open to its
  // close (null data: none).
  struct RandomRecords {
    const char* data = nullptr;
    size_t size = 0;
    size_t recordLength = 0;
  };
  std::array<RandomRecords, 16> randoms_{};
  void remember(int fd, const char* role);
  const HostNames& names_;
  Printer& printer_;
  std::array<std::unique_ptr<File>, 16> files_;
  int printerWidth_ = 0;
  struct Opened {
    dev_t device;
    ino_t inode;
    const char* role;
  };
  std::vector<Opened> opened_;  // every host file this run opened
  host::FileLock lock_;         // the file this run works in alone
};

}  // namespace console
