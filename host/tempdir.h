// The private temporary folder: made under TMPDIR (or /tmp) with mode 0700, holding the files a
// run makes for a while (a converted disk image, a tool's home folder), removed with them at
// the end and registered for removal at a signal.
#pragma once

#include <string>
#include <vector>

namespace host {

// The system's folder for temporary files: TMPDIR when set and not empty, else /tmp.
std::string systemTempFolder();

class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder() { remove(); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Makes the folder "PREFIX-XXXXXX" in the system's temporary folder. False (errno set) when
  // it cannot be made; path() then names the pattern tried.
  bool make(const std::string& prefix);
  // The folder.
  const std::string& path() const { return path_; }
  // The path of a file in the folder, registered so that a signal removes it before the folder.
  std::string file(const std::string& name);
  // Removes the folder with everything in it. Idempotent.
  void remove();

 private:
  std::string path_;        // the folder ("" before make)
  bool made_ = false;       // the folder exists
  std::vector<int> slots_;  // its own and its files' slots in the cleanup register
};

}  // namespace host
