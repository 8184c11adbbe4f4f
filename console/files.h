// Files and the printer: DOS names on the host, numbered files (sequential input and output,
// random access with a record length), the printer device and "LPT1:" as a file name.
// Failures throw dos::Failure with the standard message (defined in console.h).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace dos {

enum class FileMode { Input, Output, Append, Random };

// How DOS names map to host paths: "X:" means the folder drives[X] (empty: currentDir),
// backslashes are path separators; an existing file is found case-insensitively.
struct HostNames {
  std::string currentDir = ".";        // folder of names without a drive
  std::array<std::string, 26> drives;  // folder per drive letter; empty = currentDir

  // The host path for a DOS name. An existing file whose name differs only in case is found;
  // otherwise the path as written (under its drive's folder).
  std::string hostPath(std::string_view dosName) const;
  // True when both names lead to one existing host file (same device and inode).
  bool sameFile(std::string_view a, std::string_view b) const;
};

// True when name is the printer device "LPT1:" (any case).
bool isPrinterName(std::string_view name);

// The printer: text appended to a file, or piped to a command ("|lp"), or captured in memory.
// Opened at the first byte; Failure("Device Unavailable") when it cannot be reached,
// Failure("Device I/O Error") when a write or the command fails.
class Printer {
 public:
  Printer(std::string target, std::string* capture);
  ~Printer();
  void write(std::string_view bytes);  // characters, no line end; honours the device width
  void lineEnd();                      // CR LF
  int column() const { return column_; }
  void setWidth(int width) { width_ = width; }  // 0 = no limit
  void close();                                 // flushes; reports a failed command

 private:
  void queue(std::string_view bytes);
  void sendQueued();
  void reach();
  void send(std::string_view bytes);
  std::string target_;
  std::string queued_;  // the line being printed, sent whole at its line end
  std::string* capture_;
  int fd_ = -1;
  void* pipe_ = nullptr;  // FILE* of popen
  int column_ = 1;
  int width_ = 0;
};

class FileTable {
 public:
  FileTable(const HostNames& names, Printer& printer);
  ~FileTable();

  // Opens file n (1-15). Input: Failure("File not found") when missing. Output: replaces the
  // file. Random: record length fixed. "LPT1:" opens the printer (output modes only).
  // Failure("File already open") when n is open.
  void open(int n, std::string_view name, FileMode mode, int recordLength);
  bool isOpen(int n) const;
  // End-of-file test: true when no data remains (byte 26 ends the data).
  bool eof(int n);
  // Read item: skips leading blanks; up to a comma or the end of the line; a quoted item runs
  // to the closing quote. Failure("Input past end") at the end of the file.
  std::string readItem(int n);
  // Read line: up to CR (a LF right after it belongs to it), at most 255 characters, NUL
  // dropped. A file with no CR at all is read with LF as the line end.
  std::string readLine(int n);
  // Writes characters to output file n (honours the device width of "LPT1:").
  void write(int n, std::string_view bytes);
  void lineEnd(int n);  // CR LF
  int column(int n) const;
  // Random access: the bytes of record (1-based) of file n; Failure("Bad record number")
  // below 1. Bytes past the end of the file read as NUL. The view stays valid until the file
  // is closed.
  std::string_view getRecord(int n, long record);
  // Closes file n; a file that was written is ended with the byte 26.
  void close(int n);
  void closeAll();
  // Line width of a device opened later as an output file ("LPT1:").
  void setDeviceWidth(std::string_view device, int width);

 private:
  struct File;
  File& get(int n);
  const HostNames& names_;
  Printer& printer_;
  std::array<std::unique_ptr<File>, 16> files_;
  int printerWidth_ = 0;
};

}  // namespace dos
