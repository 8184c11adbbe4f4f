// Replacing a file whole: the new content is written to a temporary file beside the file's
// target, which takes the old file's place by a rename only when it is complete and on the
// disk. Until then the old file stays as it was, whatever happens to the run: the temporary
// file is removed when the replace is abandoned, and at a signal or the exit of the process
// through the register of cleanup.h.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace host {

// The step of a replace that failed.
enum class ReplaceStep {
  None,    // it did not fail
  Make,    // the temporary file could not be made
  Write,   // its content could not be written
  Sync,    // it could not be put on the disk (fsync)
  Rename,  // it could not be closed or take the place of the old file
};

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() { abandon(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Makes the temporary file ".NAME.XXXXXX" beside the target of path (outputTarget: a link's
  // target for a link), registered for removal, with the old file's permission bits and owner
  // (a new file's mode when there is none; an owner that cannot be given stays ours). False
  // (errno set) when it cannot be made.
  bool open(const std::string& path);
  // The temporary file, to write the new content to (-1 when not open).
  int fd() const { return fd_; }
  // The file that is replaced.
  const std::string& target() const { return target_; }
  // Puts the temporary file on the disk, closes it, renames it over the target and flushes the
  // folder. Returns the step that failed (errno set; the temporary file is then removed), or
  // ReplaceStep::None.
  ReplaceStep commit();
  // Closes and removes the temporary file; the target stays as it was. Idempotent.
  void abandon();

 private:
  int fd_ = -1;         // the temporary file
  int slot_ = -1;       // its slot in the cleanup register
  std::string temp_;    // its path
  std::string target_;  // the file it replaces
};

// Writes content as the whole new content of path through a ReplacingFile. Returns the step
// that failed (errno set; path is then as it was), or ReplaceStep::None.
ReplaceStep replaceFile(const std::string& path, std::string_view content);

// Test seam: called right after a temporary file was made (nullptr in the programs).
extern void (*afterTempMade)();

}  // namespace host
