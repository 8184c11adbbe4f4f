// Where an output goes. The path is walked one name at a time from a folder held open, and
// every symbolic link met on the way is checked against the rule of shared folders (the
// kernel's protected_symlinks rule, applied whatever the kernel's setting): in a folder that is
// sticky and writable by everyone (as /tmp), a link is followed only when it belongs to the
// user or to the folder's owner. Another user's link there is not followed, so it cannot turn
// an output onto a file of the user's. Every other link is followed as the kernel follows it.
//
// The file is then opened in the folder the walk ended in, never following a link that took
// its name after the walk, so no link can slip in between the check and the open.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <deque>
#include <string>

namespace host {

class OutputPath {
 public:
  OutputPath() = default;
  ~OutputPath();
  OutputPath(const OutputPath&) = delete;
  OutputPath& operator=(const OutputPath&) = delete;

  // Walks path to the folder its file is in, following the links the rule allows. False (errno
  // set) when it cannot: EACCES with refusedLink() set when the rule refused a link; ENOENT or
  // ENOTDIR for a folder on the way that is missing or no folder; ELOOP for too many links.
  bool walk(const std::string& path);
  // The folder the file is in (a descriptor opened with O_PATH), -1 before a walk.
  int folder() const { return folder_; }
  // The file's name in that folder.
  const std::string& name() const { return name_; }
  // The whole path of the file the output goes to, its folders free of links.
  const std::string& target() const { return target_; }
  // The link the rule refused ("" when none), and the shared folder it is in.
  const std::string& refusedLink() const { return refusedLink_; }
  const std::string& refusedFolder() const { return refusedFolder_; }
  // Opens the file in its folder with flags (mode for a new one); close-on-exec, no
  // controlling terminal, and a link found in its place is not followed (ELOOP). -1 with errno
  // set.
  int open(int flags, mode_t mode) const;

 private:
  // What one step of the walk came to: go on with the next name, the file is found, or the
  // walk fails (errno set).
  enum class Step { Next, Done, Failed };
  void reset();
  Step finish(const std::string& name);
  Step failStep(int err);
  // Goes into the folder name (".." for the one above).
  Step enter(const std::string& name);
  // Follows the link name when the rule allows it: its text goes before the names left.
  Step follow(const std::string& name, const struct stat& link, bool last,
              std::deque<std::string>& names);
  int folder_ = -1;            // the folder the walk ended in
  std::string folderText_;     // its path
  std::string name_;           // the file's name in it
  std::string target_;         // folderText_ and name_ joined
  bool kernelLink_ = false;    // name_ is a link of /proc's that only the kernel can follow
  std::string refusedLink_;    // the link the rule refused
  std::string refusedFolder_;  // the shared folder it is in
};

// Opens path to write as OutputPath does (walked, then opened in its folder), with flags
// (O_WRONLY or O_RDWR, O_CREAT, O_TRUNC, O_APPEND as wanted) and mode 0666 for a new file;
// never waiting (a named pipe nobody reads fails at once). A link put in the file's place while
// it is opened is walked again. -1 with errno set (EACCES when the rule refused a link:
// refusalOf(path) then says which).
int openOutputFile(const std::string& path, int flags);

// When the rule of shared folders refuses an output to path: a sentence naming the link and
// its folder ("/tmp/s/OUT.TEM is a symbolic link of another user's in the shared folder /tmp/s
// (sticky and writable by everyone), not followed"). "" when the rule does not refuse it.
std::string refusalOf(const std::string& path);

// The file an output to path goes to: the target of OutputPath's walk, or path itself when the
// walk fails.
std::string outputTarget(const std::string& path);

}  // namespace host
