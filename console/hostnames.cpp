// DOS names on the host: drive folders, backslashes, and the case-insensitive lookup of existing
// files, one path component at a time.
#include "console/hostnames.h"

#include <dirent.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/charset.h"
#include "console/cp437.h"

namespace console {

namespace {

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

// The drive letter of a DOS name with a drive prefix ("C:...") in upper case, or 0. Only the
// letters A-Z are drive letters, whatever the locale says of other bytes.
char driveOf(std::string_view dosName) {
  if (dosName.size() < 2 || dosName[1] != ':') return 0;
  const char c = dosName[0];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 0;
}

bool isUtf8(const std::string& charset) {
  return ::strcasecmp(charset.c_str(), "UTF-8") == 0 || ::strcasecmp(charset.c_str(), "UTF8") == 0;
}

// A glyph's UTF-8 text in another character set through cd; "" when it has none (or cd is
// not open), and for a control byte, which no name takes.
std::string convertedGlyph(iconv_t cd, const std::string& glyph) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  const std::string bytes = convertWhole(cd, glyph);
  for (unsigned char b : bytes) {
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F)) return "";
  }
  return bytes;
}

// The absolute form of path with its folder resolved (links and ".." in the folder followed);
// the path as given when the folder does not exist.
std::string resolvedPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char* real = ::realpath(dir.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string full = real;
  std::free(real);
  if (name.empty() || name == ".") return full;
  return full == "/" ? "/" + name : full + "/" + name;
}

}  // namespace

std::string HostNames::hostSpelling(std::string_view dosName) const {
  std::string out;
  out.reserve(dosName.size());
  iconv_t toHost = reinterpret_cast<iconv_t>(-1);
  const bool utf8 = isUtf8(charset);
  for (char c : dosName) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    const std::string glyph(cp437Glyph(byte));
    if (utf8) {
      out += glyph;
      continue;
    }
    if (toHost == reinterpret_cast<iconv_t>(-1)) toHost = iconv_open(charset.c_str(), "UTF-8");
    const std::string converted = convertedGlyph(toHost, glyph);
    out += converted.empty() ? std::string(1, c) : converted;
  }
  if (toHost != reinterpret_cast<iconv_t>(-1)) iconv_close(toHost);
  return out;
}

std::string HostNames::hostPath(std::string_view dosName) const {
  const std::string spelled = hostSpelling(dosName);
  const std::string path = pathOf(spelled);
  if (spelled == dosName || exists(path)) return path;
  const std::string asBytes = pathOf(dosName);  // a file named in the code page's bytes
  return exists(asBytes) ? asBytes : path;
}

std::string HostNames::pathOf(std::string_view dosName) const {
  std::string base = currentDir.empty() ? "." : currentDir;
  std::string rest(dosName);
  bool drive = false;
  if (const char letter = driveOf(rest)) {
    const std::string& folder = drives[letter - 'A'];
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

std::string HostNames::whereLooked(std::string_view dosName, const std::string& host) const {
  std::string text = "looked for " + resolvedPath(host);
  const char drive = driveOf(dosName);
  if (drive != 0 && !drives[drive - 'A'].empty()) {
    text += std::string("; DOS_DRIVE_") + drive + "=" + drives[drive - 'A'];
  }
  return text;
}

bool sameHostFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  const bool ea = ::stat(a.c_str(), &sa) == 0;
  const bool eb = ::stat(b.c_str(), &sb) == 0;
  if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (ea != eb) return false;
  return resolvedPath(a) == resolvedPath(b);
}

}  // namespace console
