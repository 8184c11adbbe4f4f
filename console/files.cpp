// Files and the printer: DOS names mapped to host paths, the numbered file table (sequential
// input read whole at open, buffered sequential output, random files read whole at open) and
// the printer reached as a file, a command's input or a capture string.
#include "console/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"

namespace dos {

namespace {

constexpr int kMaxFiles = 15;          // file numbers 1-15
constexpr size_t kMaxLine = 255;       // longest line a read takes
constexpr char kEndOfFile = 26;        // byte that ends a text file
constexpr long kMaxRecord = 16777215;  // highest record number
constexpr size_t kFlushAt = 1 << 16;   // output buffered up to this many bytes

// ---------------------------------------------------------------------------------------------
// Columns and device width
// ---------------------------------------------------------------------------------------------

// The print column after byte c was written at column: CR goes back to 1, a backspace one
// back, other control characters do not move, every other byte moves one on.
int columnAfter(int column, unsigned char c) {
  if (c == '\r') return 1;
  if (c == '\b') return column > 1 ? column - 1 : 1;
  if (c < 32) return column;
  return column + 1;
}

// The bytes to send for text written at column on a device of the given width (0: none): a
// CR LF goes before each character that would pass the width. Updates column.
std::string wrapToWidth(std::string_view text, int& column, int width) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (width > 0 && c >= 32 && column > width) {
      out += "\r\n";
      column = 1;
    }
    out += static_cast<char>(c);
    column = columnAfter(column, c);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Host names
// ---------------------------------------------------------------------------------------------

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// path joined with one more component ("." alone is left out).
std::string joinPath(const std::string& base, const std::string& comp) {
  if (base.empty() || base == ".") return comp;
  if (base.back() == '/') return base + comp;
  return base + "/" + comp;
}

// The entry of folder dir whose name equals comp but for case (the first in byte order when
// there are several), or "" when there is none.
std::string caselessEntry(const std::string& dir, const std::string& comp) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return "";
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, comp.c_str()) != 0) continue;
    if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
  }
  ::closedir(d);
  return best;
}

// The components of a path written with "/" separators, empty ones left out.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// base followed by the components of rest, each one found case-insensitively while the
// folders exist; from the first one not found, the rest as written.
std::string findCaseless(const std::string& base, const std::string& rest) {
  std::string path = base;
  bool found = true;
  for (const std::string& comp : components(rest)) {
    std::string next = joinPath(path, comp);
    if (found && !exists(next)) {
      const std::string match = caselessEntry(path, comp);
      if (match.empty()) {
        found = false;
      } else {
        next = joinPath(path, match);
      }
    }
    path = next;
  }
  return path;
}

}  // namespace

std::string HostNames::hostPath(std::string_view dosName) const {
  std::string base = currentDir.empty() ? "." : currentDir;
  std::string rest(dosName);
  bool drive = false;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    const std::string& folder = drives[std::toupper(static_cast<unsigned char>(rest[0])) - 'A'];
    if (!folder.empty()) base = folder;
    rest.erase(0, 2);
    drive = true;
  }
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  if (!drive && !rest.empty() && rest[0] == '/') base = "/";  // a host path as written
  return findCaseless(base, rest);
}

bool HostNames::sameFile(std::string_view a, std::string_view b) const {
  struct stat sa, sb;
  if (::stat(hostPath(a).c_str(), &sa) != 0 || ::stat(hostPath(b).c_str(), &sb) != 0) {
    return false;
  }
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isPrinterName(std::string_view name) {
  return name.size() == 5 && ::strncasecmp(name.data(), "LPT1:", 5) == 0;
}

// ---------------------------------------------------------------------------------------------
// Printer
// ---------------------------------------------------------------------------------------------

namespace {

// Writes all of bytes to fd with SIGPIPE ignored (a reader that went away gives EPIPE instead
// of ending the program). Returns false on a write error.
bool writeAll(int fd, std::string_view bytes) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  bool ok = true;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  return ok;
}

// Opens the printer file for appending, -1 when it cannot be reached. A named pipe that no
// program reads is out of reach at once instead of holding the run up: it is opened without
// waiting, then written as usual.
int openPrinterFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK, 0666);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

Printer::Printer(std::string target, std::string* capture)
    : target_(std::move(target)), capture_(capture) {}

Printer::~Printer() {
  try {
    close();
  } catch (const Failure&) {
    // The end of a run cannot report a printer failure any more.
  }
}

void Printer::write(std::string_view bytes) {
  queue(wrapToWidth(bytes, column_, width_));
}

void Printer::lineEnd() {
  queue("\r\n");
  column_ = 1;
  sendQueued();  // the printer gets each line whole, in one write
}

// Holds bytes until the line is complete (captured bytes go straight to the capture).
void Printer::queue(std::string_view bytes) {
  if (capture_ != nullptr) {
    capture_->append(bytes);
    return;
  }
  if (bytes.empty()) return;
  reach();  // an unreachable printer is reported at its first byte
  queued_.append(bytes);
  if (queued_.size() >= kFlushAt) sendQueued();
}

void Printer::sendQueued() {
  if (queued_.empty()) return;
  std::string bytes;
  bytes.swap(queued_);
  send(bytes);
}

// Opens the printer's file or command when it is not open yet.
void Printer::reach() {
  if (fd_ >= 0) return;
  if (!target_.empty() && target_[0] == '|') {
    FILE* p = ::popen(target_.c_str() + 1, "w");
    if (p == nullptr) throw Failure("Device Unavailable");
    pipe_ = p;
    fd_ = ::fileno(p);
  } else {
    fd_ = target_.empty() ? -1 : openPrinterFile(target_);
    if (fd_ < 0) throw Failure("Device Unavailable");
  }
}

// Sends bytes to the printer, reaching it first when this is the first output.
void Printer::send(std::string_view bytes) {
  if (bytes.empty()) return;
  reach();
  if (!writeAll(fd_, bytes)) {
    try {
      close();
    } catch (const Failure&) {
      // The write failure below is the one to report.
    }
    throw Failure("Device I/O Error");
  }
}

void Printer::close() {
  sendQueued();
  if (fd_ < 0) return;
  column_ = 1;
  if (pipe_ != nullptr) {
    const int status = ::pclose(static_cast<FILE*>(pipe_));
    pipe_ = nullptr;
    fd_ = -1;
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw Failure("Device I/O Error");
    }
    return;
  }
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) throw Failure("Device I/O Error");
}

// ---------------------------------------------------------------------------------------------
// File table: the open files
// ---------------------------------------------------------------------------------------------

namespace {

// One open file (FileTable::File is this; the helpers below take it by this name).
struct OpenFile {
  FileMode mode = FileMode::Input;
  bool printer = false;  // "LPT1:" opened as an output file
  // sequential input
  std::string data;      // the whole file
  size_t pos = 0;        // next byte to read
  bool lfLines = false;  // no CR in the file: lines end at LF
  // sequential output
  int fd = -1;
  std::string buffer;  // bytes not yet written
  int column = 1;      // 1-based print column
  int width = 0;       // device width (printer only), 0 = none
  // random access
  const char* map = nullptr;  // the records: the file's bytes, read whole into data
  size_t size = 0;            // its length
  size_t recordLength = 128;
  std::string partial;  // a record that runs past the end, NUL-filled
};

// The failure for an errno of opening a file to write.
Failure createFailure(int err) {
  if (err == ENOENT || err == ENOTDIR) return Failure("Path not found");
  if (err == EACCES || err == EISDIR || err == EROFS || err == EPERM) {
    return Failure("Path/File access error");
  }
  if (err == ENOSPC) return Failure("Disk full");
  return Failure("Device I/O Error");
}

// The failure for an errno of opening a file to read.
Failure readFailure(int err) {
  if (err == ENOENT || err == ENOTDIR) return Failure("File not found");
  if (err == EACCES || err == EISDIR || err == EPERM) return Failure("Path/File access error");
  return Failure("Device I/O Error");
}

// The whole content of the file at path.
std::string readWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw readFailure(errno);
  std::string data;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      throw readFailure(err);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

// Writes bytes to fd; Failure("Disk full") when the disk has no room.
void writeFile(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != ENOSPC) throw Failure("Device I/O Error");
    if (n <= 0) throw Failure("Disk full");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Cuts an appended file at its first end-of-file byte, so that what is appended can be read.
void dropEndOfFileMark(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
  const std::string data = [&] {
    std::string d(static_cast<size_t>(st.st_size), '\0');
    const ssize_t n = ::pread(fd, d.data(), d.size(), 0);
    d.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return d;
  }();
  const size_t mark = data.find(kEndOfFile);
  if (mark != std::string::npos && ::ftruncate(fd, static_cast<off_t>(mark)) != 0) {
    throw Failure("Device I/O Error");
  }
}

}  // namespace

struct FileTable::File : OpenFile {};

FileTable::FileTable(const HostNames& names, Printer& printer) : names_(names), printer_(printer) {}

FileTable::~FileTable() {
  for (int n = 1; n <= kMaxFiles; ++n) {
    try {
      if (files_[n]) close(n);
    } catch (const Failure&) {
      // Nothing is left to report at the end of a run.
    }
  }
}

FileTable::File& FileTable::get(int n) {
  if (n < 1 || n > kMaxFiles || !files_[n]) throw Failure("Bad file number");
  return *files_[n];
}

bool FileTable::isOpen(int n) const {
  return n >= 1 && n <= kMaxFiles && files_[n] != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------------

namespace {

// Opens the input file at path: read whole; lines end at LF when it holds no CR at all.
void openInput(OpenFile& f, const std::string& path) {
  f.data = readWhole(path);
  f.pos = 0;
  f.lfLines = f.data.find('\r') == std::string::npos;
}

// Opens path for sequential writing: replaced, or appended to behind its end-of-file byte.
void openOutput(OpenFile& f, const std::string& path, bool append) {
  const int flags = O_CREAT | (append ? O_RDWR | O_APPEND : O_WRONLY | O_TRUNC);
  f.fd = ::open(path.c_str(), flags, 0666);
  if (f.fd < 0) throw createFailure(errno);
  if (append) {
    try {
      dropEndOfFileMark(f.fd);
    } catch (...) {
      ::close(f.fd);
      throw;
    }
  }
}

// Opens path for random access with the record length, creating it when missing. A regular
// file is read whole into memory, so that a record is a pointer into it and a file cut or
// removed by another program while it is open cannot pull the records away.
void openRandom(OpenFile& f, const std::string& path, int recordLength) {
  if (recordLength < 1 || recordLength > 32767) throw Failure("Illegal function call");
  f.recordLength = static_cast<size_t>(recordLength);
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_RDONLY | O_CREAT, 0666);
  if (fd < 0) throw createFailure(errno);
  struct stat st;
  const bool statted = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!statted) throw Failure("Device I/O Error");
  if (S_ISREG(st.st_mode)) f.data = readWhole(path);
  f.map = f.data.data();
  f.size = f.data.size();
}

}  // namespace

void FileTable::open(int n, std::string_view name, FileMode mode, int recordLength) {
  if (n < 1 || n > kMaxFiles) throw Failure("Bad file number");
  if (files_[n]) throw Failure("File already open");
  if (name.empty()) throw Failure("Bad file name");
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
  if (path.empty() || path.back() == '/' || name.back() == ':') throw Failure("Bad file name");
  switch (mode) {
    case FileMode::Input:
      openInput(*f, path);
      break;
    case FileMode::Output:
    case FileMode::Append:
      openOutput(*f, path, mode == FileMode::Append);
      break;
    case FileMode::Random:
      openRandom(*f, path, recordLength);
      break;
  }
  files_[n] = std::move(f);
}

// ---------------------------------------------------------------------------------------------
// Sequential input
// ---------------------------------------------------------------------------------------------

namespace {

// True when no data remains: nothing but the end, or the end-of-file byte next.
bool atEnd(const OpenFile& f) {
  return f.pos >= f.data.size() || f.data[f.pos] == kEndOfFile;
}

// True when a line end starts at the read position (CR, or LF in a file without CR).
bool atLineEnd(const OpenFile& f) {
  if (f.pos >= f.data.size()) return false;
  const char c = f.data[f.pos];
  return f.lfLines ? c == '\n' : c == '\r';
}

// Takes the line end at the read position: LF alone, or CR with a LF right after it.
void takeLineEnd(OpenFile& f) {
  const bool cr = f.data[f.pos] == '\r';
  ++f.pos;
  if (cr && f.pos < f.data.size() && f.data[f.pos] == '\n') ++f.pos;
}

// Reads characters up to a line end (taken), the end of the data, the limit of 255
// characters, or, when stopAtComma, a comma (left in place). NUL bytes are dropped. A line
// end right after 255 characters belongs to the line.
std::string readUpTo(OpenFile& f, bool stopAtComma) {
  std::string out;
  while (!atEnd(f)) {
    if (atLineEnd(f)) {
      takeLineEnd(f);
      break;
    }
    const char c = f.data[f.pos];
    if (stopAtComma && c == ',') break;
    ++f.pos;
    if (c == '\0') continue;
    out += c;
    if (out.size() == kMaxLine) {
      if (atLineEnd(f)) takeLineEnd(f);
      break;
    }
  }
  return out;
}

// Takes the comma that ended an item.
void takeComma(OpenFile& f) {
  if (f.pos < f.data.size() && f.data[f.pos] == ',') ++f.pos;
}

// Reads a quoted item from just after its opening quote to the closing quote, then skips the
// rest of the item up to its comma or line end. Like a line, a quoted item takes at most 255
// characters; what follows them is read as the next item.
std::string readQuoted(OpenFile& f) {
  std::string out;
  while (!atEnd(f) && !atLineEnd(f) && f.data[f.pos] != '"') {
    if (out.size() == kMaxLine) return out;
    if (f.data[f.pos] != '\0') out += f.data[f.pos];
    ++f.pos;
  }
  if (!atEnd(f) && f.data[f.pos] == '"') ++f.pos;
  readUpTo(f, true);
  takeComma(f);
  return out;
}

// Requires an input file with data left: Failure("Bad file mode") for another mode,
// Failure("Input past end") at the end.
void requireData(const OpenFile& f) {
  if (f.mode != FileMode::Input) throw Failure("Bad file mode");
  if (atEnd(f)) throw Failure("Input past end");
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
  return readUpTo(f, false);
}

std::string FileTable::readItem(int n) {
  File& f = get(n);
  requireData(f);
  while (f.pos < f.data.size() && f.data[f.pos] == ' ') ++f.pos;
  if (f.pos < f.data.size() && f.data[f.pos] == '"') {
    ++f.pos;
    return readQuoted(f);
  }
  std::string item = readUpTo(f, true);
  takeComma(f);
  return item;
}

// ---------------------------------------------------------------------------------------------
// Sequential output
// ---------------------------------------------------------------------------------------------

namespace {

// Requires a file open for writing: Failure("Bad file mode") otherwise.
void requireOutput(const OpenFile& f) {
  if (f.mode != FileMode::Output && f.mode != FileMode::Append) throw Failure("Bad file mode");
}

// Writes the buffered bytes of f to its file.
void flushFile(OpenFile& f) {
  if (f.buffer.empty()) return;
  std::string bytes;
  bytes.swap(f.buffer);
  writeFile(f.fd, bytes);
}

}  // namespace

void FileTable::write(int n, std::string_view bytes) {
  File& f = get(n);
  requireOutput(f);
  if (f.printer) {
    printer_.write(wrapToWidth(bytes, f.column, f.width));
    return;
  }
  f.buffer.append(bytes);
  for (unsigned char c : bytes) f.column = columnAfter(f.column, c);
  if (f.buffer.size() >= kFlushAt) flushFile(f);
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
  if (f.buffer.size() >= kFlushAt) flushFile(f);
}

int FileTable::column(int n) const {
  if (!isOpen(n)) throw Failure("Bad file number");
  return files_[n]->column;
}

// ---------------------------------------------------------------------------------------------
// Random access
// ---------------------------------------------------------------------------------------------

std::string_view FileTable::getRecord(int n, long record) {
  File& f = get(n);
  if (f.mode != FileMode::Random) throw Failure("Bad file mode");
  if (record < 1 || record > kMaxRecord) throw Failure("Bad record number");
  const size_t start = static_cast<size_t>(record - 1) * f.recordLength;
  if (start + f.recordLength <= f.size) return {f.map + start, f.recordLength};
  f.partial.assign(f.recordLength, '\0');
  if (start < f.size) f.partial.replace(0, f.size - start, f.map + start, f.size - start);
  return f.partial;
}

// ---------------------------------------------------------------------------------------------
// Closing and device width
// ---------------------------------------------------------------------------------------------

void FileTable::close(int n) {
  get(n);
  std::unique_ptr<File> f = std::move(files_[n]);
  if (f->fd < 0) return;
  try {
    f->buffer += kEndOfFile;
    flushFile(*f);
  } catch (...) {
    ::close(f->fd);
    throw;
  }
  if (::close(f->fd) != 0) throw Failure("Disk full");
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

void FileTable::setDeviceWidth(std::string_view device, int width) {
  if (width < 0 || width > 255) throw Failure("Illegal function call");
  if (isPrinterName(device)) printerWidth_ = width == 255 ? 0 : width;
}

}  // namespace dos
