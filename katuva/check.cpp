// katuva --check: reads a listing file the way the analysers' reader does (line ends, the byte
// that ends a text file, items cut at commas, quotes and 255 characters, disks of at most 512
// lines closed by their summary line, the capacity at which each edition stops) and reports,
// disk by disk, what they would misread.
//
// The file is read as a stream, a chunk at a time, through the same item reader the analysers
// use (dostext/reader.h); every byte it takes also goes past the scanner of single lines, so one
// pass finds everything and memory stays flat whatever the file's size. Findings are given as
// they are found: those of a disk when it closes, in line order, those about the whole file (LF
// alone among CR line ends, a byte 26 before the end) at the end.
#include "katuva/check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <utility>

#include "dostext/listing_rules.h"
#include "dostext/reader.h"
#include "host/escape.h"
#include "katuva/error.h"
#include "katuva/import.h"
#include "katuva/input.h"

namespace katuva {

namespace {

using dostext::kEndOfFile;
using dostext::kMaxLine;

// Where the bytes of a listing come from.
struct Source {
  std::function<std::string_view()> next;  // the next chunk, empty at the end
  std::function<bool()> restHoldsCr;       // a CR in the bytes next() has not given yet
};

// ---- findings about single lines --------------------------------------------------------------

// Findings about single lines, made as their bytes go by: more than 255 characters, a comma, a
// double quote that starts it, LF alone in a file whose lines end at CR.
class LineScan {
 public:
  explicit LineScan(const dostext::ReadState& state) : state_(state) {}

  // One byte the reader took (never the byte 26 that ends the data).
  void byte(unsigned char c) {
    if (state_.lineEnds == dostext::LineEnds::Cr) {
      if (c == '\r') {
        finishLine();
        afterCr_ = true;
        return;
      }
      if (c == '\n' && afterCr_) {  // the LF of a CR LF
        afterCr_ = false;
        return;
      }
      if (c == '\n' && bareLf++ == 0) firstBareLf = line_;
    } else if (c == '\n' && state_.lineEnds == dostext::LineEnds::Lf) {
      finishLine();
      return;
    }
    afterCr_ = false;
    character(c);
  }
  // The bytes the reader took, in order (NUL bytes are dropped: they count for nothing).
  void bytes(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const auto c = static_cast<unsigned char>(data[i]);
      if (c == 0) {
        i += dostext::zeroRun(data + i, size - i) - 1;
        afterCr_ = false;
        continue;
      }
      if (started_ && comma_ != Comma::Counting && !kPlainStops[c]) {
        // Once a line has started, and unless the digits after its first comma are being
        // counted, a run of characters other than CR, LF, NUL and comma only counts, and its
        // last character is the one a comma after it follows.
        std::size_t end = i + 1;
        while (end < size && !kPlainStops[static_cast<unsigned char>(data[end])]) ++end;
        chars_ += end - i;
        previous_ = static_cast<unsigned char>(data[end - 1]);
        afterCr_ = false;
        i = end - 1;
        continue;
      }
      byte(c);
    }
  }
  // A run of NUL bytes the reader dropped (they count for nothing, but a LF after them is no
  // longer the LF of a CR LF).
  void zeros() { afterCr_ = false; }
  // The end of the data: the last line, ended or not.
  void endOfData() { finishLine(); }
  // The findings of the lines finished since the last call.
  std::vector<CheckFinding> take() { return std::exchange(done_, {}); }

  std::size_t bareLf = 0;       // lines ending in LF alone in a file of CR line ends
  std::size_t firstBareLf = 0;  // the first of them

 private:
  // A character of the line.
  void character(unsigned char c) {
    ++chars_;
    if (!started_ && c != ' ') {
      started_ = true;
      quote_ = c == '"';
    }
    const bool digit = std::isdigit(c) != 0;
    if (comma_ == Comma::Counting) {
      if (!digit) {
        comma_ = Comma::Plain;
      } else if (++digitsAfter_ == 3) {
        comma_ = Comma::Separator;
      }
    } else if (comma_ == Comma::None && c == ',') {
      comma_ = std::isdigit(previous_) ? Comma::Counting : Comma::Plain;
      digitsAfter_ = 0;
    }
    previous_ = c;
  }

  void finishLine() {
    if (chars_ > kMaxLine) {
      note("the line has " + std::to_string(chars_) +
           " characters; the analysers read 255 and the rest as another line");
    }
    if (comma_ == Comma::Separator) {
      note(
          "thousands separators: the analysers end the line at the comma and read the rest as "
          "another line");
    } else if (comma_ != Comma::None) {
      note("a comma: the analysers end the line there and read the rest as another line");
    }
    if (quote_) {
      note(
          "the line starts with a double quote: the analysers read it as a quoted item, up to "
          "the next quote");
    }
    ++line_;
    chars_ = 0;
    started_ = quote_ = false;
    comma_ = Comma::None;
    previous_ = 0;
  }

  void note(const std::string& what) { done_.push_back({0, line_, what, ""}); }

  // What the first comma of a line turns out to be.
  enum class Comma { None, Counting, Plain, Separator };

  // The bytes a run of plain characters stops at.
  static constexpr std::array<bool, 256> kPlainStops = [] {
    std::array<bool, 256> stops{};
    for (unsigned char c : {'\r', '\n', '\0', ','}) stops[c] = true;
    return stops;
  }();

  const dostext::ReadState& state_;  // how the reader ends lines
  std::size_t line_ = 1;             // the line being scanned
  std::size_t chars_ = 0;            // its characters (NUL bytes are dropped)
  bool started_ = false;             // a character other than a blank was met
  bool quote_ = false;               // and it was a double quote
  bool afterCr_ = false;             // the last byte was the CR that ended a line
  Comma comma_ = Comma::None;
  int digitsAfter_ = 0;             // digits after the first comma
  unsigned char previous_ = 0;      // the last character
  std::vector<CheckFinding> done_;  // findings of lines finished, not taken yet
};

// ---- the bytes as the reader takes them -------------------------------------------------------

// The listing's bytes as dostext's reader walks them (see dostext/reader.h for what a reader's
// Bytes gives), a chunk at a time, the characters between two stop bytes as one run; the bytes
// taken go past the line scanner in runs, when the walk asks (after each item) and before a
// chunk is left.
class StreamBytes {
 public:
  StreamBytes(Source& source, LineScan& scan) : source_(source), scan_(scan) {}

  int peek(std::size_t = 0) {
    if (pos_ == chunk_.size() && !refill()) return -1;
    return static_cast<unsigned char>(chunk_[pos_]);
  }
  void advance(std::size_t count = 1) {
    if (count <= chunk_.size() - pos_) {  // within the chunk at hand
      pos_ += count;
      return;
    }
    for (; count > 0; --count) {
      if (pos_ == chunk_.size() && !refill()) return;
      ++pos_;
    }
  }
  // Past the run of NUL bytes at the read position, a block at a time; the line scanner is
  // told of the run instead of being given its bytes again.
  void skipZeros() {
    scanTaken();
    while (pos_ < chunk_.size() || refill()) {
      pos_ += dostext::zeroRun(chunk_.data() + pos_, chunk_.size() - pos_);
      scanned_ = pos_;
      if (pos_ < chunk_.size()) break;
    }
    scan_.zeros();
  }
  // The bytes of the chunk at hand from the read position on, and the next chunk (false at
  // the end), so that the reader takes a line or an item a run at a time.
  std::string_view available() const { return chunk_.substr(pos_); }
  bool fetch() { return refill(); }
  // Gives the line scanner the bytes taken since it last had some.
  void scanTaken() {
    scan_.bytes(chunk_.data() + scanned_, pos_ - scanned_);
    scanned_ = pos_;
  }
  bool restHoldsCr() {
    if (chunk_.substr(pos_).find('\r') != std::string_view::npos) return true;
    return source_.restHoldsCr();
  }

  // Past a byte 26 at the read position: the bytes after it, and whether any of them is other
  // than 26, CR and LF.
  void drain(std::uint64_t& after, bool& more) {
    after = 0;
    more = false;
    scanTaken();
    advanceRaw();  // the byte 26 itself
    scanned_ = pos_;
    while (pos_ < chunk_.size() || refill()) {
      std::string_view rest = chunk_.substr(pos_);
      after += rest.size();
      if (!more) more = rest.find_first_not_of(std::string_view("\x1a\r\n", 3)) != rest.npos;
      pos_ = chunk_.size();
    }
  }

 private:
  bool refill() {
    scanTaken();
    chunk_ = source_.next();
    pos_ = scanned_ = 0;
    return !chunk_.empty();
  }
  void advanceRaw() {
    if (pos_ < chunk_.size() || refill()) ++pos_;
  }

  Source& source_;
  LineScan& scan_;
  std::string_view chunk_;   // the chunk being read
  std::size_t pos_ = 0;      // the read position in it
  std::size_t scanned_ = 0;  // the bytes before it the line scanner has had
};

// ---- figures of the summary lines -----------------------------------------------------------

// The number a text begins with (blanks skipped) as the analysers read it, in digits without
// leading zeros: "0" when the text does not begin with a digit.
std::string leadingNumber(const std::string& text) {
  std::size_t at = text.find_first_not_of(' ');
  std::string digits;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    if (!digits.empty() || text[at] != '0') digits += text[at];
  }
  return digits.empty() ? "0" : digits;
}

// The run of digits around position `at` of `text` (which holds a digit there).
std::string digitRun(const std::string& text, std::size_t at, std::size_t& first) {
  first = at;
  while (first > 0 && std::isdigit(static_cast<unsigned char>(text[first - 1]))) --first;
  std::size_t last = at;
  while (last + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[last + 1]))) ++last;
  return text.substr(first, last - first + 1);
}

// A file size that starts before column 14 or goes on past column 21, where the summary reads
// it; "" when it stands right.
std::string sizeFault(const std::string& item) {
  const std::size_t from = dostext::kSizeColumn - 1, to = from + dostext::kSizeWidth;
  for (std::size_t at = from; at < to && at < item.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(item[at]))) continue;
    std::size_t first = 0;
    std::string run = digitRun(item, at, first);
    if (first < from || first + run.size() > to) {
      return "the size " + run + " stands outside columns 14-21; the analysers read " +
             leadingNumber(std::string(dostext::sizeColumns(item)));
    }
    return "";
  }
  return "";
}

// The free bytes of a summary line as KATUVC (40 characters kept) and KATUVB (the whole line)
// read them, the last 27 characters; "" when both read them right.
std::string summaryFault(std::string item) {
  item = dostext::keptLine(std::move(item));
  std::size_t words = item.find(" bytes free");
  if (words == std::string::npos || words == 0) return "";
  std::size_t end = words;
  if (!std::isdigit(static_cast<unsigned char>(item[end - 1]))) return "";
  std::size_t first = 0;
  std::string written = digitRun(item, end - 1, first);
  const std::string_view kept = item;
  std::string c =
      leadingNumber(std::string(dostext::freeColumns(kept.substr(0, dostext::kKeptWidth))));
  std::string b = leadingNumber(std::string(dostext::freeColumns(kept)));
  std::string value = leadingNumber(written);
  if (c == value && b == value) return "";
  return "the free bytes " + written +
         " stand outside columns 14-40 of the summary line; KATUVC reads " + c + ", KATUVB " + b;
}

// ---- the walk over the disks -------------------------------------------------------------------

// Where one edition of the analyser stops: its record slots, and once it stopped, where.
struct Edition {
  const char* name;  // "KATUVC"
  int slots;         // its capacity in records (it holds one less) and in outer steps
  bool stopped = false;
  bool waiting = false;  // stopped between disks: the next disk is the first it loses
  std::size_t line = 0;  // the line where it stopped
  std::string why;       // what ran out
};

// The reader's walk over the disks with its counters: the disk number, the records the
// analysers store, the steps of their outer loop (a line outside a disk, or a whole disk).
class Walk {
 public:
  using Emit = std::function<void(const CheckFinding&)>;

  Walk(Source& source, std::vector<std::string>* labels, Emit emit)
      : scan_(state_), bytes_(source, scan_), labels_(labels), emit_(std::move(emit)) {}

  // Reads the whole listing, giving every finding; the number of disks the analysers number.
  // `capacityOnly`: the walk ends once both editions have stopped (nothing after that point
  // changes where they stop), so that it reads no more than their capacity's worth of lines.
  int run(bool capacityOnly = false) {
    std::uint64_t outerStep = 0;
    while (true) {
      if (capacityOnly && editionsDone()) return disk_;
      ++outerStep;
      checkCapacity(outerStep, 0);
      if (dostext::atEnd(bytes_)) break;
      const std::size_t openedOn = state_.line;
      std::string item = dostext::readItem(bytes_, state_);
      const std::size_t volumeAt = item.find(dostext::kVolumeMark);
      if (volumeAt == std::string::npos) {
        settle(0);
        continue;
      }
      readDisk(item, volumeAt, openedOn);
    }
    endOfFile();
    return disk_;
  }

 private:
  // One disk, from its volume line to its summary line or its 512th line.
  void readDisk(const std::string& volume, std::size_t volumeAt, std::size_t openedOn) {
    ++disk_;
    ++records_;  // the disk's header record
    std::size_t is = volume.find(" is ", volumeAt);
    label_ = is == std::string::npos ? "" : volume.substr(is + 4);
    while (!label_.empty() && label_.back() == ' ') label_.pop_back();
    if (labels_ != nullptr) labels_->push_back(label_);
    inDisk_ = true;
    settle(disk_);
    for (Edition& edition : editions_) {
      if (!edition.waiting) continue;
      edition.waiting = false;
      note(openedOn, std::string(edition.name) + " stops before this disk: " + edition.why +
                         "; this disk and every disk after it are not read");
    }
    for (int i = 0; i < dostext::kItemsAfterVolume && !dostext::atEnd(bytes_); ++i) {
      dostext::readItem(bytes_, state_);
      settle(disk_);
    }
    bool closed = false, merged = false;
    std::size_t lines = 0, wide = 0, firstWide = 0;
    while (lines < static_cast<std::size_t>(dostext::kDiskLines)) {
      if (dostext::atEnd(bytes_)) break;
      checkCapacity(0, state_.line);
      const std::size_t line = state_.line;
      std::string entry = dostext::readItem(bytes_, state_);
      ++lines;
      settle(disk_);
      if (entry.empty()) continue;
      ++records_;
      if (!merged && entry.find(dostext::kVolumeMark) != std::string::npos) {
        merged = true;
        note(line,
             "no summary line before the next disk's volume line: the analysers read both disks "
             "as one, and every later disk number is one less");
      }
      if (entry.find(dostext::kSummaryMark) != std::string::npos) {
        const std::string fault = summaryFault(entry);
        if (!fault.empty()) note(line, fault);
        closed = true;
        break;
      }
      const std::string fault = sizeFault(entry);
      if (!fault.empty()) note(line, fault);
      if (looksLikeWideDir(entry) && wide++ == 0) firstWide = line;
    }
    if (wide > 0) {
      note(firstWide, std::to_string(wide) + (wide == 1 ? " line shows" : " lines show") +
                          " names without sizes (DIR /W output): the analysers count no bytes "
                          "for those files; capture the listing with DIR alone");
    }
    if (!closed && lines == static_cast<std::size_t>(dostext::kDiskLines)) {
      note(openedOn,
           "more than 511 entry lines: the analysers read 512 lines of a disk, so its summary "
           "line is lost and its files are counted with the next disk");
    } else if (!closed && !merged) {
      note(openedOn,
           "no summary line before the end of the file: the analysers count its files with no "
           "disk");
    }
    flushDisk();
  }

  // The capacity stop of each edition at a point of the reader: the top of its outer loop
  // (`outerStep`, 0 inside a disk), or before the line `line` of a disk.
  void checkCapacity(std::uint64_t outerStep, std::size_t line) {
    for (Edition& edition : editions_) {
      if (edition.stopped) continue;
      const auto slots = static_cast<std::uint64_t>(edition.slots);
      std::string why;
      if (outerStep > slots) {
        why = "it reads at most " + std::to_string(slots) + " disks and lines outside disks";
      } else if (!dostext::atEnd(bytes_) && records_ + 2 > slots) {
        why = "it holds at most " + std::to_string(slots - 1) + " records";
      } else {
        continue;
      }
      edition.stopped = true;
      edition.why = why;
      edition.line = outerStep > 0 ? state_.line : line;
      if (outerStep > 0) {
        edition.waiting = true;
      } else {
        note(line, std::string(edition.name) + " stops in this disk: " + why +
                       "; this line, the rest of the disk and every disk after it are not read");
      }
    }
  }

  // True when both editions have stopped and named the disk where they did.
  bool editionsDone() const {
    for (const Edition& edition : editions_) {
      if (!edition.stopped || edition.waiting) return false;
    }
    return true;
  }

  // A finding of the disk being read (or of no disk).
  void note(std::size_t line, const std::string& what) {
    CheckFinding finding{inDisk_ ? disk_ : 0, line, what, inDisk_ ? label_ : ""};
    if (inDisk_) {
      pending_.push_back(finding);
    } else {
      emit_(finding);
    }
  }

  // The findings of the lines finished while the reader took its last item, given to `disk`.
  void settle(int disk) {
    bytes_.scanTaken();
    for (CheckFinding& finding : scan_.take()) {
      finding.disk = disk;
      finding.label = disk > 0 ? label_ : "";
      if (inDisk_) {
        pending_.push_back(finding);
      } else {
        emit_(finding);
      }
    }
    if (scan_.firstBareLf != 0 && bareLfDisk_ < 0) {
      bareLfDisk_ = disk;
      bareLfLabel_ = disk > 0 ? label_ : "";
    }
  }

  // The findings of the disk just read, in line order.
  void flushDisk() {
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
    for (const CheckFinding& finding : pending_) emit_(finding);
    pending_.clear();
    inDisk_ = false;
  }

  // What is found at the end: editions stopped with no disk left to lose, the last line, the
  // byte 26 and the rest after it, LF alone among CR line ends.
  void endOfFile() {
    for (Edition& edition : editions_) {
      if (!edition.waiting) continue;
      note(edition.line, std::string(edition.name) + " stops here and asks whether to go on: " +
                             edition.why + ", though no disk follows");
    }
    const bool eofByte = bytes_.peek() == kEndOfFile;
    const std::size_t eofLine = state_.line;
    std::uint64_t after = 0;
    bool more = false;
    if (eofByte) bytes_.drain(after, more);
    bytes_.scanTaken();
    scan_.endOfData();
    settle(0);
    if (scan_.bareLf > 0) {
      const std::size_t n = scan_.bareLf;
      const int disk = std::max(bareLfDisk_, 0);
      emit_({disk, scan_.firstBareLf,
             "mixed line ends: " + std::to_string(n) + (n == 1 ? " line ends" : " lines end") +
                 " in LF alone; as the file holds CR, the analysers end lines at CR only and join "
                 "those to the line after them",
             bareLfLabel_});
    }
    if (eofByte && more) {
      emit_({0, eofLine,
             "a byte 26 (end of file) before the end: the analysers stop reading there, and the " +
                 std::to_string(after) + " bytes after it are not read",
             ""});
    }
  }

  dostext::ReadState state_;
  LineScan scan_;
  StreamBytes bytes_;
  std::vector<std::string>* labels_;  // every disk's label, when wanted
  Emit emit_;
  int disk_ = 0;               // the disk number
  std::string label_;          // the label of the disk being read
  bool inDisk_ = false;        // a disk is being read: its findings wait in pending_
  std::uint64_t records_ = 0;  // records the analysers store so far
  std::vector<CheckFinding> pending_;
  int bareLfDisk_ = -1;      // the disk of the first line ending in LF alone
  std::string bareLfLabel_;  // its label
  Edition editions_[2] = {{"KATUVC", kKatuvcSlots, false, false, 0, ""},
                          {"KATUVB", kKatuvbSlots, false, false, 0, ""}};
};

// A source over bytes held in memory.
Source memorySource(const std::string& data) {
  auto given = std::make_shared<bool>(false);
  return Source{[&data, given]() {
                  if (*given) return std::string_view();
                  *given = true;
                  return std::string_view(data);
                },
                [] { return false; }};
}

// A source over a file or standard input.
Source inputSource(Input& input) {
  return Source{[&input] { return input.next(); }, [&input] { return input.restHoldsCr(); }};
}

// The report line of a finding.
std::string findingLine(const std::string& name, const CheckFinding& finding) {
  std::string where = name + ": line " + std::to_string(finding.line);
  if (finding.disk > 0) {
    where += ", disk " + std::to_string(finding.disk) +
             (finding.label.empty() ? " (no label)" : " (" + finding.label + ")");
  }
  return where + ": " + finding.what;
}

// The capacity warnings among the findings of a listing.
std::vector<std::string> capacityOf(Source source, const std::string& name) {
  std::vector<std::string> warnings;
  Walk walk(source, nullptr, [&](const CheckFinding& finding) {
    const bool stop =
        finding.what.rfind("KATUVC stops", 0) == 0 || finding.what.rfind("KATUVB stops", 0) == 0;
    if (stop) warnings.push_back(findingLine(name, finding));
  });
  walk.run(true);
  return warnings;
}

}  // namespace

std::vector<CheckFinding> checkListing(const std::string& data, std::vector<std::string>* labels) {
  std::vector<CheckFinding> all;
  Source source = memorySource(data);
  Walk walk(source, labels, [&](const CheckFinding& finding) { all.push_back(finding); });
  walk.run();
  std::stable_sort(all.begin(), all.end(),
                   [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
  return all;
}

int checkFiles(const std::vector<std::string>& paths) {
  int status = 0;
  for (const std::string& path : paths) {
    std::size_t found = 0;
    int disks = 0;
    std::string name;
    try {
      Input input(path, "a regular file");
      name = input.name();
      Source source = inputSource(input);
      Walk walk(source, nullptr, [&](const CheckFinding& finding) {
        ++found;
        std::cout << host::escapedForTerminal(findingLine(name, finding)) << "\n";
      });
      disks = walk.run();
    } catch (const Error& error) {
      std::cout << std::flush;
      std::cerr << "katuva: " << host::escapedForTerminal(error.what()) << "\n";
      status = 1;
      continue;
    }
    if (found == 0) {
      std::cout << host::escapedForTerminal(name + ": " + std::to_string(disks) +
                                            (disks == 1 ? " disk" : " disks") +
                                            ", read right by the analysers")
                << "\n";
    } else {
      status = 1;
    }
  }
  errno = 0;
  if (!(std::cout << std::flush)) {
    throw Error(std::string("write error on standard output: ") +
                std::strerror(errno ? errno : EIO));
  }
  return status;
}

std::vector<std::string> capacityWarnings(const std::string& path, const std::string& name) {
  Input input(path, "a regular file");
  return capacityOf(inputSource(input), name);
}

std::vector<std::string> capacityWarningsOf(const std::string& data, const std::string& name) {
  return capacityOf(memorySource(data), name);
}

}  // namespace katuva
