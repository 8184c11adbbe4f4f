// Host name mapping over a small folder tree built once: drive letters, "..", backslashes and
// the case-insensitive lookup. The mapping never throws; its result stays inside the drive's
// folder unless the name climbs out with an explicit ".." or is a host path from "/"; a name
// that differs from an existing file of the tree only in case finds that file (of two entries
// differing only in case, the name as written, else the first in byte order); sameFile is
// symmetric, and reflexive exactly for names that lead to an existing file.
//
// Input: one byte choosing the drive folders (bit 0: folders written with a trailing "/",
// bit 1: drive D mapped to a folder under the current one), then up to three DOS names
// separated by NUL.
#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The files of the tree below its root; folders are made as needed. "twins" holds two
// entries whose names differ only in case.
const char* const kFiles[] = {
    "cur/LIST.TEM",  "cur/Data.Bas",     "cur/Sub/Inner.txt", "cur/Sub/Deeper/x.y",
    "cur/noext",     "cur/twins/MiXeD",  "cur/twins/mixed",   "drvA/A.TXT",
    "drvA/Folder/b", "drvC/RAMLIST.TEM", "drvC/ReadMe",
};

struct Tree {
  std::string root;
  console::HostNames names[4];
};

const Tree& tree() {
  static const Tree t = [] {
    Tree t;
    t.root = fuzz::scratch().path;
    for (const char* f : kFiles) {
      const std::string path = t.root + "/" + f;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      fuzz::writeFile(path, f);
    }
    for (int config = 0; config < 4; ++config) {
      const std::string slash = (config & 1) ? "/" : "";
      console::HostNames& n = t.names[config];
      n.currentDir = t.root + "/cur" + slash;
      n.drives['A' - 'A'] = t.root + "/drvA" + slash;
      n.drives['C' - 'A'] = t.root + "/drvC" + slash;
      if (config & 2) n.drives['D' - 'A'] = t.root + "/cur/Sub" + slash;
    }
    return t;
  }();
  return t;
}

std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The absolute path with "." and empty components dropped and ".." taken back (never above
// "/"), as a list of components.
std::vector<std::string> normalised(const std::string& path) {
  std::vector<std::string> out;
  for (const std::string& c : split(path)) {
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(c);
  }
  return out;
}

bool under(const std::vector<std::string>& path, const std::vector<std::string>& folder) {
  if (path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (path[i] != folder[i]) return false;
  }
  return true;
}

bool caseEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

struct Mapped {
  std::string path;
  bool exists = false;
  struct stat st {};
};

Mapped map(const console::HostNames& names, std::string_view name) {
  Mapped m;
  try {
    m.path = names.hostPath(name);
  } catch (...) {
    FUZZ_CHECK(false, "hostPath never throws");
  }
  m.exists = ::stat(m.path.c_str(), &m.st) == 0;
  return m;
}

bool sameFile(const console::HostNames& names, std::string_view a, std::string_view b) {
  try {
    return names.sameFile(a, b);
  } catch (...) {
    FUZZ_CHECK(false, "sameFile never throws");
  }
  return false;
}

// The name's drive folder and the rest after the drive, backslashes as "/".
struct Parsed {
  std::string folder;
  std::string rest;
  bool drive = false;
};

Parsed parse(const console::HostNames& names, const std::string& name) {
  Parsed p{names.currentDir, name, false};
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    const std::string& f = names.drives[std::toupper(static_cast<unsigned char>(name[0])) - 'A'];
    if (!f.empty()) p.folder = f;
    p.rest = name.substr(2);
    p.drive = true;
  }
  for (char& c : p.rest) {
    if (c == '\\') c = '/';
  }
  return p;
}

// The name with the case of every letter turned over.
std::string otherCase(std::string s) {
  for (char& c : s) {
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
  }
  return s;
}

void checkName(const console::HostNames& names, const std::string& name) {
  const Mapped m = map(names, name);
  const Parsed p = parse(names, name);
  const std::vector<std::string> parts = split(p.rest);
  bool climbs = false;
  for (const std::string& c : parts) climbs = climbs || c == "..";
  const bool fromRoot = !p.drive && !p.rest.empty() && p.rest[0] == '/';

  // The result stays under the drive's folder.
  if (!climbs && !fromRoot) {
    FUZZ_CHECK(m.path.rfind(p.folder, 0) == 0, "the result starts with the drive's folder");
    FUZZ_CHECK(under(normalised(m.path), normalised(p.folder)),
               "no name leaves the drive's folder without \"..\"");
  }
  if (fromRoot) FUZZ_CHECK(!m.path.empty() && m.path[0] == '/', "a host path stays one");

  // Reflexive exactly for names that lead to an existing file.
  FUZZ_CHECK(sameFile(names, name, name) == m.exists, "sameFile(a, a) when a exists");

  // Only names that stay in the tree: outside it the host may hold entries differing in case.
  const std::vector<std::string> root = normalised(tree().root);
  const std::vector<std::string> where = normalised(m.path);
  if (!m.exists || !under(where, root)) return;
  bool twins = false;
  for (size_t i = root.size(); i < where.size(); ++i) twins = twins || where[i] == "twins";
  if (twins && caseEqual(where.back(), "mixed")) {
    const std::string& last = normalised(p.rest).empty() ? "" : normalised(p.rest).back();
    const std::string expected = last == "mixed" ? "mixed" : "MiXeD";
    FUZZ_CHECK(where.back() == expected, "of two case twins the exact one, else the first");
    return;
  }
  if (twins) return;
  const std::string other = otherCase(name);
  const Mapped o = map(names, other);
  FUZZ_CHECK(o.exists && o.st.st_dev == m.st.st_dev && o.st.st_ino == m.st.st_ino,
             "a name differing only in case finds the same file");
  FUZZ_CHECK(sameFile(names, other, name), "sameFile of a name in both cases");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in{data, size};
  const console::HostNames& names = tree().names[in.byte() & 3];
  std::vector<std::string> list;
  std::string rest = in.rest();
  size_t start = 0;
  while (start <= rest.size() && list.size() < 3) {
    size_t end = rest.find('\0', start);
    if (end == std::string::npos) end = rest.size();
    list.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& name : list) checkName(names, name);
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    FUZZ_CHECK(sameFile(names, list[i], list[i + 1]) == sameFile(names, list[i + 1], list[i]),
               "sameFile is symmetric");
  }
  return 0;
}
