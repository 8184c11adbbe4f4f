// DOS names on the host: drive letters mapped to folders, backslashes as separators, existing
// files found whatever the case of their names.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace console {

// How DOS names map to host paths: "X:" means the folder drives[X] (empty: currentDir),
// backslashes are path separators, the code-page characters 128-255 (a typed "é" is the byte
// 130) are the host's characters in its character set; an existing file is found
// case-insensitively.
struct HostNames {
  std::string currentDir = ".";        // folder of names without a drive
  std::array<std::string, 26> drives;  // folder per drive letter; empty = currentDir
  std::string charset = "UTF-8";       // the host's character set of names (the locale's)

  // The host path for a DOS name. An existing file whose name differs only in case is found;
  // otherwise the path as written (under its drive's folder). A name holding code-page
  // characters is looked for in the host's character set, and as its bytes stand when only
  // that finds a file.
  std::string hostPath(std::string_view dosName) const;
  // The DOS name in the host's character set: each code-page character 128-255 as the host
  // writes it, or as its byte when the character set has none for it.
  std::string hostSpelling(std::string_view dosName) const;
  // True when both names lead to one existing host file (same device and inode).
  bool sameFile(std::string_view a, std::string_view b) const;
  // The host path of a name already in the host's character set (hostPath without the
  // spelling).
  std::string pathOf(std::string_view hostName) const;
  // For messages: where the name was looked for (hostPath, the host path it gave), and the
  // drive setting that led there ("looked for /data/RAMLIST.TEM; DOS_DRIVE_C=/data").
  std::string whereLooked(std::string_view dosName, const std::string& hostPath) const;
};

// True when the host paths a and b are one file: the same device and inode when both exist,
// else the same absolute path once the folders are resolved.
bool sameHostFile(const std::string& a, const std::string& b);

// True when name is the printer device "LPT1:" (any case).
bool isPrinterName(std::string_view name);

}  // namespace console
