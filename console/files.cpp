// The file table: sequential input read through a bounded buffer, buffered sequential output
// written in whole lines, output that replaces its file only when closed, random files read
// whole at open, and "LPT1:" handed to the printer.
#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/failure.h"
#include "dostext/reader.h"
#include "host/io.h"
#include "host/replace.h"

namespace console {

namespace {

constexpr int kMaxFiles = 15;  // file numbers 1-15
constexpr char kEndOfFile = dostext::kEndOfFile;
constexpr long kMaxRecord = FileTable::kLastRecord;  // highest record number
constexpr size_t kFlushAt = 1 << 16;      // output written at a line end past this many bytes
constexpr size_t kFlushAlways = 1 << 20;  // and even inside a line past this many
constexpr size_t kOutputRoom = kFlushAt + 4096;  // an output buffer's room from the start
constexpr size_t kReadChunk = 1 << 17;           // input read this many bytes at a time

// One open file (FileTable::File is this; the helpers below take it by this name).
struct OpenFile {
  FileMode mode = FileMode::Input;
  bool printer = false;  // "LPT1:" opened as an output file
  int fd = -1;
  // sequential input: a window of the file
  std::string window;  // bytes read and not yet taken: from windowPos to windowEnd (the room
                       // after it is kept for the next read, so it is never filled first)
  size_t windowPos = 0;
  size_t windowEnd = 0;
  off_t fileOffset = 0;  // file offset of the end of the window
  bool atFileEnd = false;
  dostext::ReadState read;  // how its lines end, as the text reader found
  // sequential output
  std::string buffer;  // bytes not yet written
  int column = 1;      // 1-based print column
  int width = 0;       // device width (printer only), 0 = none
  std::string host;    // host path (for messages)
  // replacing output: the temporary file written (fd is its descriptor), which takes the
  // place of the old file when closed
  std::unique_ptr<host::ReplacingFile> replacing;
  // random access
  std::string data;  // the whole file
  size_t recordLength = 128;
  std::string partial;  // a record that runs past the end, NUL-filled
};

// Which name a file was opened by and where it was looked for, for a failure's detail; the
// text is made only when a failure needs it.
struct Where {
  const HostNames& names;
  std::string_view name;    // the DOS name
  const std::string& path;  // the host path it gave
  std::string text() const { return shown() + " (" + names.whereLooked(name, path) + ")"; }
  // The name as the host writes it (a typed "é" as the locale's character).
  std::string shown() const { return names.hostSpelling(name); }
};

// The failure for an errno of opening a file to write. Another user's link in a shared folder
// is named.
Failure createFailure(int err, const Where& where) {
  if (err == EACCES) {
    const std::string refusal = host::refusalOf(where.path);
    if (!refusal.empty()) {
      return Failure("Path/File access error", where.shown() + ": " + refusal);
    }
  }
  const std::string why = where.text() + ": " + std::strerror(err);
  if (err == ENOENT || err == ENOTDIR) return Failure("Path not found", why);
  if (err == EACCES || err == EROFS || err == EPERM) return Failure("Path/File access error", why);
  if (err == EISDIR || err == ENXIO) return Failure("Bad file name", why);
  if (err == ENOSPC) return Failure("Disk full", why);
  return Failure("Device I/O Error", why);
}

// The failure for an errno of opening a file to read.
Failure readFailure(int err, const Where& where) {
  const std::string why = err == ENOENT ? where.text() : where.text() + ": " + std::strerror(err);
  if (err == ENOENT || err == ENOTDIR) return Failure("File not found", why);
  if (err == EACCES || err == EPERM) return Failure("Path/File access error", why);
  if (err == EISDIR) return Failure("Bad file name", why);
  return Failure("Device I/O Error", why);
}

// What kind of file st describes, for messages ("a named pipe").
const char* kindName(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  return "not a regular file";
}

// Writes bytes to fd; Failure("Disk full") when the disk has no room.
void writeFile(int fd, std::string_view bytes, const std::string& where) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != ENOSPC)
      throw Failure("Device I/O Error", where + " (" + std::strerror(errno) + ")");
    if (n <= 0) throw Failure("Disk full", where);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Cuts an appended file at its first end-of-file byte, so that what is appended can be read.
void dropEndOfFileMark(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
  const off_t cut = host::findByte(fd, 0, kEndOfFile);
  if (cut >= 0 && ::ftruncate(fd, cut) != 0) throw Failure("Device I/O Error");
}

}  // namespace

struct FileTable::File : OpenFile {};

FileTable::FileTable(const HostNames& names, Printer& printer) : names_(names), printer_(printer) {}

FileTable::~FileTable() {
  abandonAll();
}

FileTable::File& FileTable::get(int n) {
  if (n < 1 || n > kMaxFiles || !files_[n]) throw Failure("Bad file number");
  return *files_[n];
}

bool FileTable::isOpen(int n) const {
  return n >= 1 && n <= kMaxFiles && files_[n] != nullptr;
}

void FileTable::remember(int fd, const char* role) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) opened_.push_back({st.st_dev, st.st_ino, role});
}

std::string FileTable::roleOf(dev_t device, ino_t inode) const {
  for (const Opened& o : opened_) {
    if (o.device == device && o.inode == inode) return o.role;
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------------

namespace {

bool have(OpenFile& f, size_t ahead);

// Opens the input file at path: a regular file, read as a stream from its start, its first
// window read at once (so a small file is read as it was at the open, whatever happens to it
// later). Opened without waiting, so a named pipe is refused instead of holding the run up.
void openInput(OpenFile& f, const std::string& path, const Where& where) {
  f.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (f.fd < 0) throw readFailure(errno, where);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string kind = ::fstat(f.fd, &st) == 0 ? kindName(st) : "unreadable";
    ::close(f.fd);
    f.fd = -1;
    throw Failure("Bad file name", path + " is " + kind + ", not a file that can be read");
  }
  ::fcntl(f.fd, F_SETFL, ::fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
  have(f, 0);
}

// Opens path to write: a regular file or a character device; a named pipe, a socket or a
// folder is refused. Append first cuts the file at its end-of-file byte. st tells what was
// opened.
int openWritable(const std::string& path, int flags, const Where& where, struct stat& st) {
  const int fd = host::openOutputFile(path, flags);
  if (fd < 0) throw createFailure(errno, where);
  if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))) {
    const std::string kind = ::fstat(fd, &st) == 0 ? kindName(st) : "unreadable";
    ::close(fd);
    throw Failure("Bad file name", path + " is " + kind + ", not a file that can be written");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int openWritable(const std::string& path, int flags, const Where& where) {
  struct stat st {};
  return openWritable(path, flags, where, st);
}

void openOutput(OpenFile& f, const std::string& path, bool append, const Where& where) {
  if (append) {
    // an existing named pipe or folder must not be created over or waited on
    f.fd = openWritable(path, O_CREAT | O_RDWR | O_APPEND, where);
    try {
      dropEndOfFileMark(f.fd);
    } catch (...) {
      ::close(f.fd);
      f.fd = -1;
      throw;
    }
    return;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    throw Failure("Bad file name",
                  path + " is " + kindName(st) + ", not a file that can be written");
  }
  // The file is cut to nothing only when it holds something: ext4 writes a file cut to
  // nothing out to the disk when it is closed (so that a crash cannot leave it empty), which
  // for a file that was empty already (a work file just made) only costs a disk write.
  struct stat opened {};
  f.fd = openWritable(path, O_CREAT | O_WRONLY, where, opened);
  if (S_ISREG(opened.st_mode) && opened.st_size > 0 && ::ftruncate(f.fd, 0) != 0) {
    const int err = errno;
    ::close(f.fd);
    f.fd = -1;
    throw createFailure(err, where);
  }
}

// Opens the replacing output for path: a temporary file beside it (or the link's target) that
// takes its place when closed. A character device is written directly.
void openReplace(OpenFile& f, const std::string& path, const Where& where) {
  const std::string target = host::outputTarget(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode)) {
      f.fd = openWritable(target, O_WRONLY, where);
      return;
    }
    if (!S_ISREG(st.st_mode)) {
      throw Failure("Bad file name",
                    path + " is " + kindName(st) + ", not a file that can be written");
    }
  }
  auto replacing = std::make_unique<host::ReplacingFile>();
  if (!replacing->open(path)) throw createFailure(errno, where);
  f.fd = replacing->fd();
  f.replacing = std::move(replacing);
}

// Opens path for random access with the record length, creating it when missing. A regular
// file is read whole into memory, so that a file cut or removed by another program while it
// is open cannot pull the records away.
void openRandom(OpenFile& f, const std::string& path, int recordLength, const Where& where) {
  if (recordLength < 1 || recordLength > 32767) throw Failure("Illegal function call");
  f.recordLength = static_cast<size_t>(recordLength);
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) fd = host::openOutputFile(path, O_RDONLY | O_CREAT);
  if (fd < 0) throw createFailure(errno, where);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Failure("Bad file name", path + " is not a regular file");
  }
  f.data.reserve(static_cast<size_t>(st.st_size));
  if (!host::readRest(fd, f.data)) {
    const int err = errno;
    ::close(fd);
    throw readFailure(err, where);
  }
  f.fd = fd;
}

}  // namespace

void FileTable::open(int n, std::string_view name, FileMode mode, int recordLength) {
  if (n < 1 || n > kMaxFiles) throw Failure("Bad file number");
  if (files_[n]) throw Failure("File already open");
  if (name.empty()) throw Failure("Bad file name", "an empty file name");
  auto f = std::make_unique<File>();
  f->mode = mode;
  if (isPrinterName(name)) {
    if (mode == FileMode::Input || mode == FileMode::Random) throw Failure("Bad file mode");
    f->printer = true;
    f->width = printerWidth_;
    f->column = 1;
    files_[n] = std::move(f);
    return;
  }
  const std::string path = names_.hostPath(name);
  const Where where{names_, name, path};
  if (path.empty() || path.back() == '/' || name.back() == ':') {
    throw Failure("Bad file name", where.text());
  }
  f->host = path;
  switch (mode) {
    case FileMode::Input:
      openInput(*f, path, where);
      remember(f->fd, "input file");
      break;
    case FileMode::Output:
    case FileMode::Append:
      openOutput(*f, path, mode == FileMode::Append, where);
      remember(f->fd, "output file");
      break;
    case FileMode::Replace:
      openReplace(*f, path, where);
      if (!f->replacing) remember(f->fd, "output file");
      break;
    case FileMode::Random:
      openRandom(*f, path, recordLength, where);
      remember(f->fd, "output file");
      ::close(f->fd);
      f->fd = -1;
      break;
  }
  files_[n] = std::move(f);
  const File& opened = *files_[n];
  if (opened.mode == FileMode::Random && !opened.printer) {
    randoms_[n] = {opened.data.data(), opened.data.size(), opened.recordLength};
  }
}

// ---------------------------------------------------------------------------------------------
// Sequential input
// ---------------------------------------------------------------------------------------------

namespace {

// Makes at least ahead + 1 bytes available from the read position, reading more of the file
// as needed. False when the file ends first.
bool have(OpenFile& f, size_t ahead) {
  while (f.windowEnd - f.windowPos <= ahead) {
    if (f.atFileEnd) return false;
    if (f.windowPos > 0) {
      std::memmove(f.window.data(), f.window.data() + f.windowPos, f.windowEnd - f.windowPos);
      f.windowEnd -= f.windowPos;
      f.windowPos = 0;
    }
    if (f.window.size() < f.windowEnd + kReadChunk) f.window.resize(f.windowEnd + kReadChunk);
    const ssize_t n = host::readSome(f.fd, f.window.data() + f.windowEnd, kReadChunk);
    if (n < 0) throw Failure("Device I/O Error", f.host + " (" + std::strerror(errno) + ")");
    if (n == 0) f.atFileEnd = true;
    if (n > 0) {
      f.windowEnd += static_cast<size_t>(n);
      f.fileOffset += n;
    }
  }
  return true;
}

// The window of an input file as the text reader walks it (see dostext/reader.h).
struct WindowBytes {
  OpenFile& f;
  // The byte ahead of the read position (0: the next one), or -1 past the end of the file.
  int peek(size_t ahead = 0) {
    if (f.windowEnd - f.windowPos <= ahead && !have(f, ahead)) return -1;
    return static_cast<unsigned char>(f.window[f.windowPos + ahead]);
  }
  void advance(size_t count = 1) { f.windowPos += count; }
  void skipZeros() {
    f.windowPos += dostext::zeroRun(f.window.data() + f.windowPos, f.windowEnd - f.windowPos);
  }
  // True when the rest of the file, from the read position on, holds a CR.
  bool restHoldsCr() const {
    if (available().find('\r') != std::string_view::npos) return true;
    if (f.fd < 0) return false;  // read from a text: the window is all of it
    return host::findByte(f.fd, f.fileOffset, '\r') >= 0;
  }
  std::string_view available() const {
    return std::string_view(f.window.data() + f.windowPos, f.windowEnd - f.windowPos);
  }
  bool fetch() { return have(f, f.windowEnd - f.windowPos); }
};

// True when no data remains: nothing but the end, or the end-of-file byte next.
bool atEnd(OpenFile& f) {
  WindowBytes bytes{f};
  return dostext::atEnd(bytes);
}

// Requires an input file with data left: Failure("Bad file mode") for another mode,
// Failure("Input past end") at the end.
void requireData(OpenFile& f) {
  if (f.mode != FileMode::Input) throw Failure("Bad file mode");
  if (atEnd(f)) throw Failure("Input past end", f.host);
}

}  // namespace

bool FileTable::eof(int n) {
  File& f = get(n);
  if (f.mode != FileMode::Input) throw Failure("Bad file mode");
  return atEnd(f);
}

std::string FileTable::readLine(int n) {
  File& f = get(n);
  requireData(f);
  WindowBytes bytes{f};
  return dostext::readLine(bytes, f.read);
}

void FileTable::readLine(int n, std::string& line) {
  File& f = get(n);
  requireData(f);
  WindowBytes bytes{f};
  dostext::readLine(bytes, f.read, line);
}

int FileTable::peekByte(int n) {
  File& f = get(n);
  if (f.mode != FileMode::Input) throw Failure("Bad file mode");
  return WindowBytes{f}.peek();
}

std::string FileTable::takeBytes(int n, size_t count) {
  File& f = get(n);
  if (f.mode != FileMode::Input) throw Failure("Bad file mode");
  if (count > 0) have(f, count - 1);
  const size_t taken = std::min(count, f.windowEnd - f.windowPos);
  std::string bytes = f.window.substr(f.windowPos, taken);
  f.windowPos += taken;
  return bytes;
}

void FileTable::readFromText(int n, std::string text) {
  File& f = get(n);
  if (f.mode != FileMode::Input) throw Failure("Bad file mode");
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
  f.window = std::move(text);
  f.windowPos = 0;
  f.windowEnd = f.window.size();
  f.atFileEnd = true;
  f.read = dostext::ReadState{};
}

std::string FileTable::readItem(int n) {
  std::string item;
  readItem(n, item);
  return item;
}

void FileTable::readItem(int n, std::string& item) {
  File& f = get(n);
  requireData(f);
  WindowBytes bytes{f};
  dostext::readItem(bytes, f.read, item);
}

// ---------------------------------------------------------------------------------------------
// Sequential output
// ---------------------------------------------------------------------------------------------

namespace {

// Requires a file open for writing: Failure("Bad file mode") otherwise.
void requireOutput(const OpenFile& f) {
  if (f.mode != FileMode::Output && f.mode != FileMode::Append && f.mode != FileMode::Replace) {
    throw Failure("Bad file mode");
  }
}

// Writes the buffered bytes of f to its file.
void flushFile(OpenFile& f) {
  if (f.buffer.empty()) return;
  std::string bytes;
  bytes.swap(f.buffer);
  writeFile(f.fd, bytes, f.host);
  bytes.clear();
  f.buffer.swap(bytes);  // written: the room is kept for the next lines
}

}  // namespace

void FileTable::write(int n, std::string_view bytes) {
  File& f = get(n);
  requireOutput(f);
  if (f.printer) {
    printer_.write(wrapToWidth(bytes, f.column, f.width));
    return;
  }
  // room for a whole block at the first write, so that the buffer is not grown (and copied
  // into fresh memory) by halves on its way to kFlushAt
  if (f.buffer.capacity() < kOutputRoom) f.buffer.reserve(kOutputRoom);
  f.buffer.append(bytes);
  f.column = columnAfterText(f.column, bytes);
  if (f.buffer.size() >= kFlushAlways) flushFile(f);  // a line that never ends
}

void FileTable::lineEnd(int n) {
  File& f = get(n);
  requireOutput(f);
  f.column = 1;
  if (f.printer) {
    printer_.lineEnd();
    return;
  }
  f.buffer += "\r\n";
  if (f.buffer.size() >= kFlushAt) flushFile(f);  // whole lines only: never half a record
}

int FileTable::column(int n) const {
  if (!isOpen(n)) throw Failure("Bad file number");
  return files_[n]->column;
}

// ---------------------------------------------------------------------------------------------
// Random access
// ---------------------------------------------------------------------------------------------

std::string_view FileTable::recordOrFailure(int n, long record) {
  File& f = get(n);
  if (f.mode != FileMode::Random) throw Failure("Bad file mode");
  if (record < 1 || record > kMaxRecord) throw Failure("Bad record number");
  const size_t start = static_cast<size_t>(record - 1) * f.recordLength;
  const size_t size = f.data.size();
  if (start + f.recordLength <= size) return {f.data.data() + start, f.recordLength};
  f.partial.assign(f.recordLength, '\0');
  if (start < size) f.partial.replace(0, size - start, f.data.data() + start, size - start);
  return f.partial;
}

// ---------------------------------------------------------------------------------------------
// Closing and device width
// ---------------------------------------------------------------------------------------------

namespace {

// Drops a replacing file's temporary file; the old file stays as it was.
void dropTemp(OpenFile& f) {
  if (!f.replacing) return;
  f.replacing->abandon();
  f.replacing.reset();
  f.fd = -1;
}

// Puts a replacing file's temporary file in the place of the old one, on the disk for good.
void commitTemp(OpenFile& f) {
  const host::ReplaceStep failed = f.replacing->commit();
  const int err = errno;
  f.replacing.reset();
  f.fd = -1;
  if (failed == host::ReplaceStep::None) return;
  if (err == ENOSPC) throw Failure("Disk full", f.host);
  if (failed == host::ReplaceStep::Sync) throw Failure("Device I/O Error", f.host);
  throw Failure("Path/File access error", f.host + " (" + std::strerror(err) + ")");
}

}  // namespace

void FileTable::close(int n) {
  get(n);
  randoms_[n] = {};
  std::unique_ptr<File> f = std::move(files_[n]);
  if (f->fd < 0) return;
  if (f->mode == FileMode::Input) {
    ::close(f->fd);
    return;
  }
  try {
    f->buffer += kEndOfFile;
    flushFile(*f);
  } catch (...) {
    if (f->replacing) {
      dropTemp(*f);
    } else {
      ::close(f->fd);
      f->fd = -1;
    }
    throw;
  }
  if (f->replacing) {
    commitTemp(*f);
    return;
  }
  if (::close(f->fd) != 0) throw Failure("Disk full", f->host);
}

void FileTable::closeAll() {
  std::optional<Failure> first;
  for (int n = 1; n <= kMaxFiles; ++n) {
    if (!files_[n]) continue;
    try {
      close(n);
    } catch (const Failure& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

void FileTable::abandonAll() {
  for (int n = 1; n <= kMaxFiles; ++n) {
    if (!files_[n]) continue;
    File& f = *files_[n];
    if (f.replacing) {
      dropTemp(f);
      randoms_[n] = {};
      files_[n].reset();
      continue;
    }
    try {
      close(n);
    } catch (const Failure&) {
      // the run is ending already; its own failure is the one to tell
    }
  }
  lock_.release();
}

bool FileTable::lockFile(std::string_view name) {
  lock_.release();
  if (name.empty() || isPrinterName(name)) return true;
  const std::string path = names_.hostPath(name);
  if (path.empty() || path.back() == '/' || name.back() == ':') return true;
  return lock_.tryLock(path) != host::LockOutcome::Busy;
}

void FileTable::setDeviceWidth(std::string_view device, int width) {
  if (width < 0 || width > 255) throw Failure("Illegal function call");
  if (isPrinterName(device)) printerWidth_ = width == 255 ? 0 : width;
}

}  // namespace console
