// katuva find and export, over listing files read as a stream; see find.h.
#include "katuva/find.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

#include "host/escape.h"
#include "katuva/error.h"
#include "katuva/listing_walk.h"

namespace katuva {

namespace {

// `text` in upper case.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// `text` without blanks at either end.
std::string_view trimmedField(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// True when `text` matches the wildcard `pattern` (both upper case): * any run, ? any one
// character. Linear in their lengths times the stars (the classic greedy match with one
// back-up point).
bool wildcard(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Writes text to standard output; Error when it cannot all be written.
void print(const std::string& text) {
  errno = 0;
  if (!(std::cout << text)) {
    throw Error(std::string("write error on standard output: ") +
                std::strerror(errno ? errno : EIO));
  }
}

// The fields after the extension of an entry line: size (or <DIR>), date, time.
void entryFields(std::string_view line, std::string& size, std::string& date, std::string& time) {
  std::istringstream rest(std::string(line.size() > 12 ? line.substr(12) : std::string_view()));
  rest >> size >> date >> time;
}

// The count at the start of a summary line and the figure before "bytes free" in it.
void summaryFields(std::string_view line, std::string& files, std::string& freeBytes) {
  std::istringstream words{std::string(line)};
  std::string word, previous;
  words >> files;
  if (files.find_first_not_of("0123456789") != std::string::npos) files.clear();
  while (words >> word) {
    if (word == "bytes") freeBytes = previous;
    previous = word;
  }
}

}  // namespace

bool entryName(std::string_view line, std::string& name, std::string& ext) {
  if (line.size() < 9 || line[0] == ' ' || line[0] == '\t') return false;
  name = std::string(trimmedField(line.substr(0, 8)));
  ext = line.size() > 9 ? std::string(trimmedField(line.substr(9, 3))) : "";
  return !name.empty();
}

bool matchesPattern(std::string_view pattern, std::string_view name, std::string_view ext) {
  const std::string p = upper(pattern), n = upper(name), e = upper(ext);
  if (p.find_first_of("*?") == std::string::npos) {
    return (e.empty() ? n : n + "." + e).find(p) != std::string::npos;
  }
  const std::size_t dot = p.find_last_of('.');
  if (dot == std::string::npos) return wildcard(p, n);
  return wildcard(p.substr(0, dot), n) && wildcard(p.substr(dot + 1), e);
}

int findEntries(const std::vector<std::string>& patterns, const std::vector<std::string>& files) {
  bool found = false, failed = false, outputFailed = false;
  const auto out = [&](const std::string& text) {
    try {
      print(text);
    } catch (const Error&) {
      outputFailed = true;
      throw;
    }
  };
  for (const std::string& file : files) {
    int shownDisk = 0;
    try {
      walkListingFile(file, [&](const WalkLine& line) {
        std::string name, ext;
        if (line.kind != WalkLine::Kind::Entry || !entryName(line.text, name, ext)) return;
        bool hit = false;
        for (const std::string& pattern : patterns) hit = hit || matchesPattern(pattern, name, ext);
        if (!hit) return;
        if (shownDisk != line.disk) {
          shownDisk = line.disk;
          const std::string label = line.label.empty() ? "no label" : std::string(line.label);
          out(host::escapedForTerminal(file + ", disk " + std::to_string(line.disk) + " (" + label +
                                       "):") +
              "\n");
        }
        out("  " + host::escapedForTerminal(line.text) + "\n");
        found = true;
      });
    } catch (const Error& error) {
      if (outputFailed) throw;
      std::cerr << "katuva: " << host::escapedForTerminal(error.what()) << "\n";
      failed = true;
    }
  }
  errno = 0;
  if (!(std::cout << std::flush)) {
    throw Error(std::string("write error on standard output: ") +
                std::strerror(errno ? errno : EIO));
  }
  return failed ? 2 : found ? 0 : 1;
}

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

int exportEntries(const std::string& file) {
  // a disk's entries wait for its summary line (at most the 512 lines of a disk)
  struct Row {
    std::string name, ext, size, date, time;
  };
  std::vector<Row> rows;
  int disk = 0;
  std::string label;
  const auto flush = [&](const std::string& files, const std::string& freeBytes) {
    std::string out;
    for (const Row& row : rows) {
      out += std::to_string(disk) + "," + csvField(label) + "," + csvField(row.name) + "," +
             csvField(row.ext) + "," + csvField(row.size) + "," + csvField(row.date) + "," +
             csvField(row.time) + "," + csvField(files) + "," + csvField(freeBytes) + "\r\n";
    }
    rows.clear();
    print(out);
  };
  print("disk,label,name,extension,size,date,time,files,free\r\n");
  walkListingFile(file, [&](const WalkLine& line) {
    if (line.kind == WalkLine::Kind::Volume) {
      flush("", "");
      disk = line.disk;
      label = std::string(line.label);
    } else if (line.kind == WalkLine::Kind::Summary) {
      std::string files, freeBytes;
      summaryFields(line.text, files, freeBytes);
      flush(files, freeBytes);
    } else if (line.kind == WalkLine::Kind::Entry) {
      Row row;
      if (!entryName(line.text, row.name, row.ext)) return;
      entryFields(line.text, row.size, row.date, row.time);
      rows.push_back(row);
      if (line.closesDisk) flush("", "");
    }
  });
  flush("", "");
  errno = 0;
  if (!(std::cout << std::flush)) {
    throw Error(std::string("write error on standard output: ") +
                std::strerror(errno ? errno : EIO));
  }
  return 0;
}

}  // namespace katuva
