// CUE sheets; see cue.h.
#include "katuva/cue.h"

#include <sys/stat.h>

#include <cctype>

#include "host/io.h"

namespace katuva {

namespace {

// The words of a line: blank-separated, a double-quoted word taken whole without its quotes.
std::vector<std::string> wordsOf(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) break;
    std::string word;
    if (line[at] == '"') {
      const std::size_t end = line.find('"', at + 1);
      word = std::string(line.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
      at = end == std::string_view::npos ? line.size() : end + 1;
    } else {
      while (at < line.size() && line[at] != ' ' && line[at] != '\t') word += line[at++];
    }
    words.push_back(word);
  }
  return words;
}

// `word` in upper case.
std::string upper(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// True when `text` is one or more digits, at most `most` of them; `value` gets them.
bool number(const std::string& text, std::size_t most, std::uint64_t& value) {
  if (text.empty() || text.size() > most) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// "mm:ss:ff" (75 frames a second) in frames; false when it is not that.
bool frames(const std::string& time, std::uint64_t& count) {
  const std::size_t first = time.find(':');
  const std::size_t second = first == std::string::npos ? first : time.find(':', first + 1);
  if (second == std::string::npos) return false;
  std::uint64_t minutes = 0, seconds = 0, frame = 0;
  if (!number(time.substr(0, first), 4, minutes) ||
      !number(time.substr(first + 1, second - first - 1), 2, seconds) ||
      !number(time.substr(second + 1), 2, frame) || seconds >= 60 || frame >= 75) {
    return false;
  }
  count = (minutes * 60 + seconds) * 75 + frame;
  return true;
}

}  // namespace

void sectorLayout(const std::string& mode, std::size_t& sectorSize, std::size_t& dataAt) {
  struct Layout {
    const char* mode;
    std::size_t size;  // bytes a sector in the file
    std::size_t at;    // where its 2048 data bytes start
  };
  static const Layout kLayouts[] = {
      {"MODE1/2048", 2048, 0},   // the user data alone (an ISO image)
      {"MODE1/2352", 2352, 16},  // sync, header, data, error codes
      {"MODE2/2352", 2352, 24},  // sync, header, XA subheader, form 1 data
      {"MODE2/2336", 2336, 8},   // XA subheader, form 1 data
      {"CDI/2352", 2352, 24},
  };
  sectorSize = 0;
  dataAt = 0;
  for (const Layout& layout : kLayouts) {
    if (mode == layout.mode) {
      sectorSize = layout.size;
      dataAt = layout.at;
    }
  }
}

CueSheet parseCueSheet(std::string_view text) {
  CueSheet sheet;
  std::string file;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size() && sheet.problem.empty()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string> words = wordsOf(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (words.empty()) continue;
    const std::string keyword = upper(words[0]);
    const std::string where = "line " + std::to_string(lineNumber);
    if (keyword == "FILE") {
      if (words.size() < 2 || words[1].empty()) sheet.problem = where + ": FILE names no file";
      file = words.size() < 2 ? "" : words[1];
    } else if (keyword == "TRACK") {
      std::uint64_t track = 0;
      if (file.empty()) {
        sheet.problem = where + ": a TRACK before any FILE";
      } else if (words.size() < 3 || !number(words[1], 2, track)) {
        sheet.problem = where + ": TRACK wants a number and a mode";
      } else {
        CueTrack cue;
        cue.number = static_cast<int>(track);
        cue.file = file;
        cue.mode = upper(words[2]);
        sectorLayout(cue.mode, cue.sectorSize, cue.dataAt);
        sheet.tracks.push_back(cue);
      }
    } else if (keyword == "INDEX") {
      std::uint64_t index = 0, at = 0;
      if (sheet.tracks.empty()) {
        sheet.problem = where + ": an INDEX outside a track";
      } else if (words.size() < 3 || !number(words[1], 2, index) || !frames(words[2], at)) {
        sheet.problem = where + ": INDEX wants a number and a time mm:ss:ff";
      } else if (index == 1) {
        sheet.tracks.back().start = at;
      }
    }
  }
  if (sheet.problem.empty() && firstDataTrack(sheet) == nullptr) {
    sheet.problem =
        "no data track of a mode katuva reads (MODE1/2048, MODE1/2352, MODE2/2352, "
        "MODE2/2336)";
  }
  return sheet;
}

const CueTrack* firstDataTrack(const CueSheet& sheet) {
  for (const CueTrack& track : sheet.tracks) {
    if (track.sectorSize != 0) return &track;
  }
  return nullptr;
}

std::string fileBesideSheet(const std::string& sheetPath, std::string named) {
  for (char& c : named) c = c == '\\' ? '/' : c;
  const std::size_t slash = named.find_last_of('/');
  if (slash != std::string::npos) named = named.substr(slash + 1);
  const std::string folder = host::folderOf(sheetPath);
  return folder == "." && sheetPath.find('/') == std::string::npos ? named : folder + "/" + named;
}

std::string cueDataFile(const std::string& sheetPath) {
  struct stat info {};
  if (::stat(sheetPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size > static_cast<off_t>(kLargestCueSheet)) {
    return "";
  }
  const host::WholeFile text = host::readWholeFile(sheetPath);
  if (text.outcome != host::ReadOutcome::Read) return "";
  const CueSheet sheet = parseCueSheet(text.bytes);
  const CueTrack* data = sheet.problem.empty() ? firstDataTrack(sheet) : nullptr;
  return data == nullptr ? "" : fileBesideSheet(sheetPath, data->file);
}

}  // namespace katuva
