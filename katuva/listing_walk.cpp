// Listing files read as a stream of lines; see listing_walk.h.
#include "katuva/listing_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/io.h"
#include "katuva/error.h"

namespace katuva {

namespace {

// What the analysers look for in a line.
constexpr std::string_view kVolume = "Volume in drive ";
constexpr std::string_view kSummary = "File(s)";
// The lines of a disk the analysers read after its two heading lines.
constexpr int kDiskLines = 512;
// The longest line of a listing: what the analysers read of one.
constexpr std::uint64_t kLongestLine = 255;

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// True when `text` at `at` is 1 to `most` digits followed by a date separator; `at` moves past.
bool dateNumber(std::string_view text, std::size_t& at, std::size_t most) {
  std::size_t digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    ++at;
    ++digits;
  }
  return digits >= 1 && digits <= most;
}

// True when a date (d-d-yy, d/d/yyyy, d.d.yy and the like) stands in `text`.
bool hasDate(std::string_view text) {
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (text[start] < '0' || text[start] > '9' ||
        (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')) {
      continue;
    }
    std::size_t at = start;
    if (!dateNumber(text, at, 4) || at >= text.size()) continue;
    const char separator = text[at];
    if (separator != '-' && separator != '/' && separator != '.') continue;
    ++at;
    if (!dateNumber(text, at, 2) || at >= text.size() || text[at] != separator) continue;
    ++at;
    if (dateNumber(text, at, 4)) return true;
  }
  return false;
}

}  // namespace

void ListingWalker::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (pendingCr_) {  // a CR ends its line with the LF after it, if one follows
      pendingCr_ = false;
      if (bytes[i] == '\n') {
        ++at_;
        ++i;
        line(at_);
        begin_ = at_;
        continue;
      }
      line(at_);
      begin_ = at_;
    }
    // the run of bytes up to the next line end belongs to the line
    std::size_t end = bytes.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = bytes.size();
    const std::size_t run = end - i;
    if (kept_.size() < kKeptBytes)
      kept_.append(bytes.substr(i, std::min(run, kKeptBytes - kept_.size())));
    length_ += run;
    at_ += run;
    i = end;
    if (i == bytes.size()) break;
    ++at_;
    if (bytes[i++] == '\r') {
      pendingCr_ = true;
    } else {
      line(at_);
      begin_ = at_;
    }
  }
}

void ListingWalker::finish() {
  if (pendingCr_) {
    pendingCr_ = false;
    line(at_);
  } else if (length_ > 0) {
    line(at_);
  }
}

void ListingWalker::line(std::uint64_t end) {
  WalkLine told;
  told.text = kept_;
  told.length = length_;
  told.number = ++number_;
  told.begin = begin_;
  told.end = end;
  if (!open_) {
    if (contains(kept_, kVolume)) {
      open_ = true;
      headings_ = 2;
      lines_ = 0;
      label_ = volumeLabel(kept_);
      ++disk_;
      told.kind = WalkLine::Kind::Volume;
    }
  } else if (headings_ > 0) {
    --headings_;
    told.kind = WalkLine::Kind::Heading;
  } else {
    ++lines_;
    const bool summary = contains(kept_, kSummary);
    told.kind = summary ? WalkLine::Kind::Summary : WalkLine::Kind::Entry;
    told.closesDisk = summary || lines_ >= kDiskLines;
  }
  told.disk = open_ ? disk_ : 0;
  told.label = open_ ? std::string_view(label_) : std::string_view();
  each_(told);
  if (told.closesDisk) open_ = false;
  kept_.clear();
  length_ = 0;
}

void walkListingFile(const std::string& path, const std::function<void(const WalkLine&)>& each) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw Error(path + ": cannot be read (" + std::strerror(errno) + ")");
  ListingWalker walker(each);
  std::string chunk(1 << 16, '\0');
  for (;;) {
    const ssize_t got = host::readSome(fd, chunk.data(), chunk.size());
    if (got < 0) {
      const int err = errno;
      ::close(fd);
      throw Error(path + ": cannot be read (" + std::strerror(err) + ")");
    }
    if (got == 0) break;
    walker.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
  }
  ::close(fd);
  walker.finish();
}

std::string volumeLabel(std::string_view line) {
  const std::size_t volume = line.find(kVolume);
  if (volume == std::string_view::npos) return "";
  const std::size_t is = line.find(" is ", volume + kVolume.size());
  if (is == std::string_view::npos) return "";
  std::string label(line.substr(is + 4));
  while (!label.empty() && (label.back() == ' ' || label.back() == '\x1a')) label.pop_back();
  return label;
}

bool listingLine(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  for (char c : line) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7f') return false;
  }
  if (line.find_first_not_of(" \t") == std::string_view::npos) return true;
  if (line[0] != ' ' && line[0] != '\t' && (hasDate(line) || contains(line, "<DIR>"))) {
    return true;  // an entry line, the most common kind
  }
  const std::string_view marks[] = {kVolume,
                                    "Volume Serial Number",
                                    "Directory of ",
                                    "Directory for ",
                                    "File(s)",
                                    "file(s)",
                                    "Dir(s)",
                                    "dir(s)",
                                    "bytes free",
                                    "Total files listed",
                                    "Total Files Listed"};
  for (std::string_view mark : marks) {
    if (contains(line, mark)) return true;
  }
  return line.size() > 6 && line.substr(line.size() - 6) == " bytes";
}

void ListingFileTest::line(const WalkLine& line) {
  if (!reason_.empty()) return;
  std::string_view text = line.text;
  if (!text.empty() && text.back() == '\x1a') text.remove_suffix(1);
  if (line.length > kLongestLine) {
    reason_ = "line " + std::to_string(line.number) +
              " is longer than a listing's lines: " + quotedLine(line.text, line.length);
  } else if (!listingLine(text)) {
    reason_ = "line " + std::to_string(line.number) +
              " is no line of a DIR listing: " + quotedLine(line.text, line.length);
  }
}

void ListingFileTest::bytes(std::string_view bytes) {
  if (!reason_.empty() || bytes.empty()) return;
  if (ctrlZ_) {
    reason_ = "a byte 26 (end of file) stands before its end";
    return;
  }
  const std::size_t z = bytes.find('\x1a');
  if (z == std::string_view::npos) return;
  ctrlZ_ = true;
  if (z + 1 < bytes.size()) reason_ = "a byte 26 (end of file) stands before its end";
}

std::string notAListingFile(std::string_view bytes) {
  ListingFileTest test;
  ListingWalker walker([&](const WalkLine& line) { test.line(line); });
  test.bytes(bytes);
  walker.feed(bytes);
  walker.finish();
  return test.reason();
}

std::string quotedLine(std::string_view text, std::uint64_t length) {
  if (length <= 80 && text.size() == length) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, 80)) + "...\" (" + std::to_string(length) +
         " characters)";
}

}  // namespace katuva
