// The listing file: checked, locked, scanned and brought up to date as a stream; see output.h.
#include "katuva/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <unordered_set>

#include "host/escape.h"
#include "host/io.h"
#include "host/lock.h"
#include "host/replace.h"
#include "katuva/error.h"
#include "katuva/listing_walk.h"

namespace katuva {

namespace {

constexpr std::size_t kChunk = 1 << 16;  // bytes copied at a time

// The error for a listing file that is a device, a pipe, a folder or anything else.
Error notRegular(const std::string& path) {
  return Error(path + ": not a regular file; the listing file must be a regular file or missing");
}

// The refusal of a file that is no listing file.
Error notListing(const std::string& path, const std::string& reason) {
  return Error(path + ": not a listing file (" + reason +
               "); -o takes a missing or empty file or a listing file, and this one is left as "
               "it is");
}

// All of standard input.
std::string standardInput() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

// Reads the file at `target` in chunks, giving each to `each`. False when it is missing.
bool readChunks(const std::string& target, const std::function<void(std::string_view)>& each) {
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    if (errno == ENXIO) throw notRegular(target);
    throw Error(target + ": cannot be read (" + std::strerror(errno) + ")");
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw notRegular(target);
  }
  std::string chunk(kChunk, '\0');
  for (;;) {
    const ssize_t got = host::readSome(fd, chunk.data(), chunk.size());
    if (got < 0) {
      const int err = errno;
      ::close(fd);
      throw Error(target + ": cannot be read (" + std::strerror(err) + ")");
    }
    if (got == 0) break;
    each(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
  }
  ::close(fd);
  return true;
}

// One pass over a file of the chain: its facts, its records, the blocks of the wanted labels
// and whether it is a listing file.
struct FileScanner {
  std::size_t file;  // its place in the chain
  const std::function<bool(const std::string&)>& wanted;
  std::unordered_set<std::string>& seen;  // labels whose first block is known
  FileFacts facts;
  std::uint64_t records = 0;
  std::vector<FileBlock> blocks;
  ListingFileTest test;
  std::uint64_t blankBegin = 0;  // the start of the line before, when it was empty
  bool blankBefore = false;
  bool inWanted = false;  // the open disk is one of the wanted labels
  char last = 0;          // the last byte that is not a trailing byte 26

  void line(const WalkLine& line) {
    test.line(line);
    if (line.kind == WalkLine::Kind::Volume) {
      ++records;
      const std::string label = upperCase(std::string(line.label));
      // only the first disk of a label matters: it is the one replaced, and the label's being
      // in use is all the numbering needs (so memory stays flat for a file of one label)
      inWanted = !label.empty() && wanted(label) && seen.insert(label).second;
      if (inWanted) {
        FileBlock block;
        block.label = label;
        block.file = file;
        block.begin = blankBefore ? blankBegin : line.begin;
        blocks.push_back(block);
      }
    } else if ((line.kind == WalkLine::Kind::Entry || line.kind == WalkLine::Kind::Summary) &&
               line.length > 0) {
      ++records;
    }
    if (inWanted && line.kind != WalkLine::Kind::Outside) {
      blocks.back().records += line.kind == WalkLine::Kind::Heading ? 0 : (line.length > 0);
      blocks.back().end = line.end;
      if (line.closesDisk) inWanted = false;
    }
    blankBefore = line.length == 0;
    blankBegin = line.begin;
  }

  void bytes(std::string_view bytes) {
    test.bytes(bytes);
    if (!facts.hasCr && bytes.find('\r') != std::string_view::npos) facts.hasCr = true;
    facts.size += bytes.size();
    const std::size_t lastKept = bytes.find_last_not_of('\x1a');
    if (lastKept != std::string_view::npos) {
      facts.kept = facts.size - bytes.size() + lastKept + 1;
      last = bytes[lastKept];
    }
  }

  static std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }
};

// Scans one file of the chain; `facts.exists` false when it is missing.
FileScanner scanFile(const std::string& path, std::size_t file,
                     const std::function<bool(const std::string&)>& wanted,
                     std::unordered_set<std::string>& seen) {
  FileScanner scanner{file, wanted, seen, {}, 0, {}, {}, 0, false, false, 0};
  scanner.facts.target = host::outputTarget(path);
  ListingWalker walker([&](const WalkLine& line) { scanner.line(line); });
  scanner.facts.exists = readChunks(scanner.facts.target, [&](std::string_view bytes) {
    scanner.bytes(bytes);
    walker.feed(bytes);
  });
  walker.finish();
  if (!scanner.test.reason().empty()) throw notListing(path, scanner.test.reason());
  for (FileBlock& block : scanner.blocks) block.end = std::min(block.end, scanner.facts.kept);
  scanner.facts.lastLineEnded =
      scanner.facts.kept == 0 || scanner.last == '\n' || scanner.last == '\r';
  return scanner;
}

// Writes `bytes` to the open replacement; Error naming `target` when it cannot.
void put(host::ReplacingFile& file, std::string_view bytes, const std::string& target) {
  if (!host::writeAll(file.fd(), bytes)) {
    const int err = errno;
    file.abandon();
    throw Error(target + ": cannot be written (" + std::strerror(err) + "); left as it was");
  }
}

// The old bytes [from, to) of `facts.target`, their LF line ends made CR LF when the file held
// no CR, copied to the replacement.
void copyOld(host::ReplacingFile& file, const FileFacts& facts, int fd, std::uint64_t from,
             std::uint64_t to) {
  std::string chunk(kChunk, '\0');
  std::string converted;
  while (from < to) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, to - from));
    const ssize_t got = ::pread(fd, chunk.data(), want, static_cast<off_t>(from));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int err = got < 0 ? errno : EIO;
      file.abandon();
      throw Error(facts.target + ": cannot be read (" + std::strerror(err) + "); left as it was");
    }
    std::string_view part(chunk.data(), static_cast<std::size_t>(got));
    if (!facts.hasCr) {
      converted.clear();
      for (char c : part)
        converted += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
      part = converted;
    }
    put(file, part, facts.target);
    from += static_cast<std::uint64_t>(got);
  }
}

// One change of a file: its bytes [begin, end) become `text`.
struct Change {
  std::uint64_t begin;
  std::uint64_t end;
  const std::string* text;
};

// True when writing the file anew with `changes` and `added` would give the same bytes.
bool sameBytes(const FileFacts& facts, const std::vector<Change>& changes,
               const std::string& added) {
  if (!added.empty() || facts.kept != facts.size || !facts.lastLineEnded) return false;
  if (!facts.exists) return changes.empty();
  const int fd = ::open(facts.target.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool same = true;
  for (const Change& change : changes) {
    std::string old(static_cast<std::size_t>(change.end - change.begin), '\0');
    const ssize_t got = ::pread(fd, old.data(), old.size(), static_cast<off_t>(change.begin));
    if (got != static_cast<ssize_t>(old.size()) || old != *change.text) same = false;
  }
  ::close(fd);
  return same;
}

// Writes one file of the chain anew: its old bytes with the changes made, then `added`.
void rewrite(const FileFacts& facts, std::vector<Change> changes, const std::string& added) {
  std::sort(changes.begin(), changes.end(),
            [](const Change& a, const Change& b) { return a.begin < b.begin; });
  host::ReplacingFile file;
  if (!file.open(facts.target)) {
    throw Error(facts.target + ": cannot be written (" + std::strerror(errno) +
                "); left as it was");
  }
  const int fd = facts.exists ? ::open(facts.target.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (facts.exists && fd < 0) {
    const int err = errno;
    file.abandon();
    throw Error(facts.target + ": cannot be read (" + std::strerror(err) + "); left as it was");
  }
  try {
    std::uint64_t at = 0;
    for (const Change& change : changes) {
      copyOld(file, facts, fd, at, change.begin);
      put(file, *change.text, facts.target);
      at = change.end;
    }
    copyOld(file, facts, fd, at, facts.kept);
    if (!facts.lastLineEnded) put(file, "\r\n", facts.target);
    put(file, added, facts.target);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    throw;
  }
  if (fd >= 0) ::close(fd);
  if (file.commit() != host::ReplaceStep::None) {
    throw Error(facts.target + ": cannot be written (" + std::strerror(errno) +
                "); left as it was");
  }
}

// Says once on standard error that the run waits for another.
void sayWaiting(const std::string& path) {
  std::cerr << "katuva: " << host::escapedForTerminal(path)
            << " is being written by another katuva run; waiting for it to finish\n"
            << std::flush;
}

// Error when `path` leads through another user's link in a shared (sticky, world-writable)
// folder, which no output follows.
void refuseSharedLink(const std::string& path) {
  const std::string refusal = host::refusalOf(path);
  if (!refusal.empty()) throw Error(path + ": not written: " + refusal + "; left as it was");
}

// Takes the exclusive lock on the listing file at `target` (made empty while it is missing,
// and removed again when nothing is written to it), waiting for another run and saying so
// once. Another user's link in a shared folder is refused; a file system without locks leaves
// the file unlocked.
void lockListing(host::FileLock& lock, const std::string& path, const std::string& target) {
  if (lock.lock(target, [&target] { sayWaiting(target); }) == host::LockOutcome::Locked) return;
  refuseSharedLink(path);
}

}  // namespace

void checkOutputFile(const std::string& path, const std::vector<std::string>& sources) {
  if (path == kStandardStream) return;
  refuseSharedLink(path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return;
  if (!S_ISREG(info.st_mode)) throw notRegular(path);
  for (const std::string& source : sources) {
    struct stat other {};
    if (source != kStandardStream && ::stat(source.c_str(), &other) == 0 &&
        other.st_dev == info.st_dev && other.st_ino == info.st_ino) {
      throw Error(path +
                  ": is also a SOURCE of this run; the listing file must be another file, "
                  "and this one is left as it is");
    }
  }
  std::unordered_set<std::string> none;
  scanFile(
      path, 0, [](const std::string&) { return false; }, none);
}

std::string sequelName(const std::string& path, std::size_t n) {
  if (n <= 1) return path;
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = stem.size() == name.size() ? "" : name.substr(stem.size());
  const std::string number = std::to_string(n);
  if (stem.size() <= 8 && stem.size() + number.size() > 8)
    stem.resize(8 - std::min<std::size_t>(8, number.size()));
  return folder + stem + number + ext;
}

ListingOutput::ListingOutput(const Options& options) : options_(options) {}

ListingOutput::~ListingOutput() = default;

const ListingScan& ListingOutput::open(const std::function<bool(const std::string&)>& wanted) {
  scan_ = ListingScan();
  facts_.clear();
  if (options_.outFile == kStandardStream) return scan_;
  lockListing(lock_, options_.outFile, host::outputTarget(options_.outFile));
  std::unordered_set<std::string> seen;
  for (std::size_t n = 1;; ++n) {
    const std::string name = sequelName(options_.outFile, n);
    FileScanner scanner = scanFile(name, n - 1, wanted, seen);
    if (!scanner.facts.exists && n > 1) break;
    scan_.files.push_back(name);
    scan_.records.push_back(scanner.records);
    scan_.blocks.insert(scan_.blocks.end(), scanner.blocks.begin(), scanner.blocks.end());
    facts_.push_back(scanner.facts);
    if (!options_.split) break;
  }
  return scan_;
}

UpdateReport ListingOutput::write(const std::vector<WrittenDisk>& disks,
                                  const std::vector<int>& replacing) {
  UpdateReport report;
  if (options_.outFile == kStandardStream) {
    std::string all;
    for (const WrittenDisk& disk : disks) all += disk.listing;
    if (!(std::cout << all << std::flush)) {
      throw Error(std::string("write error on standard output: ") +
                  std::strerror(errno ? errno : EIO));
    }
    report.appended = disks.size();
    return report;
  }
  std::vector<std::vector<Change>> changes(facts_.size());
  std::vector<std::string> added(facts_.size());
  std::vector<std::uint64_t> records = scan_.records;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    const int block = i < replacing.size() ? replacing[i] : -1;
    if (block < 0) continue;
    const FileBlock& old = scan_.blocks[static_cast<std::size_t>(block)];
    changes[old.file].push_back(Change{old.begin, old.end, &disks[i].listing});
    records[old.file] += disks[i].records - old.records;
  }
  // appended disks go to the last file while they fit a split, then to new files
  for (std::size_t i = 0; i < disks.size(); ++i) {
    if (i < replacing.size() && replacing[i] >= 0) continue;
    std::size_t file = facts_.size() - 1;
    if (options_.split && records[file] > 0 && records[file] + disks[i].records > *options_.split) {
      FileFacts next;
      next.target = host::outputTarget(sequelName(options_.outFile, facts_.size() + 1));
      if (::access(next.target.c_str(), F_OK) == 0) {
        throw Error(next.target +
                    ": is there already, after a missing file of the split listing; "
                    "left as it is");
      }
      facts_.push_back(next);
      changes.emplace_back();
      added.emplace_back();
      records.push_back(0);
      file = facts_.size() - 1;
    }
    added[file] += disks[i].listing;
    records[file] += disks[i].records;
    ++report.appended;
  }
  for (std::size_t f = 0; f < facts_.size(); ++f) {
    if (options_.split && records[f] > *options_.split) {
      report.warnings.push_back(facts_[f].target + ": " + std::to_string(records[f]) +
                                " records, more than the " + std::to_string(*options_.split) +
                                " of --split (a disk larger than that, or an old file)");
    }
  }
  // every file is written beside itself before any is renamed would need a two-step commit;
  // files are written one at a time, the listing file first
  for (std::size_t f = 0; f < facts_.size(); ++f) {
    std::size_t same = 0;
    for (const Change& change : changes[f]) {
      std::vector<Change> one{change};
      same += sameBytes(facts_[f], one, "") ? 1 : 0;
    }
    report.replaced += changes[f].size() - same;
    report.unchanged += same;
    if (sameBytes(facts_[f], changes[f], added[f])) continue;
    rewrite(facts_[f], changes[f], added[f]);
    report.written.push_back(facts_[f].target);
  }
  return report;
}

std::string fileContent(const std::string& path) {
  if (path == kStandardStream) return standardInput();
  host::WholeFile file = host::readWholeFile(path);
  switch (file.outcome) {
    case host::ReadOutcome::Read:
      return std::move(file.bytes);
    case host::ReadOutcome::Missing:
      throw Error(path + ": no such file");
    case host::ReadOutcome::NotRegular:
      throw notRegular(path);
    case host::ReadOutcome::Failed:
      break;
  }
  throw Error(path + ": cannot be read (" + std::strerror(file.error) + ")");
}

std::string shownName(const std::string& path) {
  return path == kStandardStream ? "standard input" : path;
}

}  // namespace katuva
