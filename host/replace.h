// Replacing a file whole: the new content is written to a temporary file beside the file's
// target, which takes the old file's place by a rename only when it is complete and on the
// disk. Until then the old file stays as it was, whatever happens to the run: the temporary
// file is removed when the replace is abandoned, and at a signal or the exit of the process
// through the register of cleanup.h.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "host/output_path.h"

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

  // Makes the temporary file ".NAME.XXXXXX" beside the file path leads to (walked as
  // OutputPath walks it: a link the rule of shared folders refuses gives EACCES), registered
  // for removal. It takes the old file's owner and group when they can be given (else it stays
  // ours), and the old file's permission bits only when it has the old owner, never a
  // set-user-ID, set-group-ID or sticky bit; otherwise, and for a new file, a new file's mode.
  // False (errno set) when it cannot be made.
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
  void syncFolder() const;
  OutputPath place_;      // the folder and name of the file replaced
  int fd_ = -1;           // the temporary file
  int slot_ = -1;         // its slot in the cleanup register
  std::string tempName_;  // its name in the folder
  std::string temp_;      // its path
  std::string target_;    // the file it replaces
};

// Writes content as the whole new content of path through a ReplacingFile. Returns the step
// that failed (errno set; path is then as it was), or ReplaceStep::None.
ReplaceStep replaceFile(const std::string& path, std::string_view content);

// Test seam: called right after a temporary file was made (nullptr in the programs).
extern void (*afterTempMade)();

}  // namespace host
