// The listing file: the new whole file is written beside the old one and renamed over it, so a
// failed write leaves the old file as it was.
#include "katuva/output.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>

#include "host/escape.h"
#include "host/io.h"
#include "host/lock.h"
#include "host/replace.h"
#include "katuva/error.h"
#include "katuva/options.h"

namespace katuva {

namespace {

// The error for a listing file that is a device, a pipe, a folder or anything else.
Error notRegular(const std::string& path) {
  return Error(path + ": not a regular file; the listing file must be a regular file or missing");
}

// The whole content of an existing file; false when it does not exist.
bool readWhole(const std::string& path, std::string& content) {
  host::WholeFile file = host::readWholeFile(path);
  switch (file.outcome) {
    case host::ReadOutcome::Read:
      content = std::move(file.bytes);
      return true;
    case host::ReadOutcome::Missing:
      return false;
    case host::ReadOutcome::NotRegular:
      throw notRegular(path);
    case host::ReadOutcome::Failed:
      break;
  }
  throw Error(path + ": cannot be read (" + std::strerror(file.error) + ")");
}

// Locks the listing file at target for the append, saying once when another run holds it. A
// link of another user's in a shared folder is refused; a file that cannot be locked (a file
// system without locks) is written unlocked.
void lockListing(host::FileLock& lock, const std::string& path, const std::string& target) {
  const auto waiting = [&path] {
    std::cerr << "katuva: " << host::escapedForTerminal(path)
              << ": in use by another run; waiting for it\n";
  };
  if (lock.lock(target, waiting) == host::LockOutcome::Locked) return;
  const std::string refusal = host::refusalOf(path);
  if (!refusal.empty()) throw Error(path + ": not written: " + refusal + "; left as it was");
}

// All of standard input.
std::string standardInput() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

}  // namespace

std::string appendedContent(const std::string& old, const std::string& added) {
  std::string text;
  if (old.find('\r') == std::string::npos) {
    // LF lines (made on Linux): the analysers read a file with any CR by CR line ends, so the
    // old lines get CR LF too, or they would merge into one line with the first disk added.
    for (char c : old) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  } else {
    text = old;
  }
  while (!text.empty() && text.back() == '\x1a') text.pop_back();
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
  return text + added;
}

std::set<std::string> labelsInFile(const std::string& path) {
  std::string content;
  std::set<std::string> labels;
  if (path == kStandardStream || !readWhole(host::outputTarget(path), content)) return labels;
  const std::string volume = "Volume in drive ";
  for (std::size_t start = 0; start < content.size();) {
    std::size_t end = content.find_first_of("\r\n", start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    std::size_t at = line.find(volume);
    std::size_t is = at == std::string::npos ? at : line.find(" is ", at + volume.size());
    if (is == std::string::npos) continue;
    std::string label = line.substr(is + 4);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!label.empty()) labels.insert(label);
  }
  return labels;
}

std::string fileContent(const std::string& path) {
  if (path == kStandardStream) return standardInput();
  std::string content;
  if (!readWhole(path, content)) throw Error(path + ": no such file");
  return content;
}

void checkOutputFile(const std::string& path) {
  struct stat info {};
  if (path == kStandardStream) return;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw notRegular(path);
}

std::string shownName(const std::string& path) {
  return path == kStandardStream ? "standard input" : path;
}

void appendToFile(const std::string& path, const std::string& added) {
  if (path == kStandardStream) {
    if (!(std::cout << appendedContent("", added) << std::flush)) {
      throw Error(std::string("write error on standard output: ") +
                  std::strerror(errno ? errno : EIO));
    }
    return;
  }
  const std::string target = host::outputTarget(path);
  host::FileLock lock;  // held from the read to the rename: parallel runs append in turn
  lockListing(lock, path, target);
  std::string old;
  readWhole(target, old);
  if (host::replaceFile(target, appendedContent(old, added)) != host::ReplaceStep::None) {
    throw Error(target + ": cannot be written (" + std::strerror(errno) + "); left as it was");
  }
}

}  // namespace katuva
