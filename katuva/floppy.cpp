// Floppy images mdir cannot read directly: converted to a raw image in a private temporary
// folder (by dsktrans for the kinds libdsk reads, by imdToRaw for ImageDisk) and read from there.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "katuva/katuva.h"

namespace katuva {

namespace {

// A private folder under TMPDIR holding one raw image, removed with it at the end.
struct TempFolder {
  std::string path;
  TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/katuva-raw-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) {
      throw Error(path + ": cannot make a private folder (" + std::strerror(errno) + ")");
    }
  }
  ~TempFolder() {
    unlink(image().c_str());
    rmdir(path.c_str());
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The raw image's path.
  std::string image() const { return path + "/disk.img"; }
};

// A path a program cannot take for an option.
std::string safeArgument(const std::string& path) {
  return path.rfind("-", 0) == 0 ? "./" + path : path;
}

// Runs `args` (found on PATH) without a shell, every standard stream on /dev/null. Returns the
// exit status, -1 when killed by a signal; errno ENOENT and -2 when the program is missing.
int runQuiet(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const char* path = std::getenv("PATH");
  std::string pathVar = std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin");
  std::string locale = "LC_ALL=C";
  char* envp[] = {pathVar.data(), locale.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    return -2;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the converted raw image of `source` with mdir; its messages name the source.
Disk readConverted(const std::string& source, const std::string& raw, const std::string& kind) {
  Disk disk;
  try {
    disk = readImage(raw);
  } catch (const Error& error) {
    if (std::strstr(error.what(), "not installed") != nullptr) throw;
    throw Error(source + ": a " + kind + " image without a FAT file system");
  }
  disk.source = source;
  return disk;
}

}  // namespace

Disk readLibdskImage(const std::string& path, const std::string& type, const std::string& kind) {
  TempFolder folder;
  int status =
      runQuiet({"dsktrans", "-itype", type, "-otype", "raw", safeArgument(path), folder.image()});
  if (status == -2 && errno == ENOENT) {
    throw Error(path + ": cannot read " + kind +
                " images: dsktrans (libdsk-utils) is not installed");
  }
  if (status != 0) throw Error(path + ": dsktrans cannot read this " + kind + " image");
  return readConverted(path, folder.image(), kind);
}

Disk readImdImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot be read (" + std::strerror(errno) + ")");
  std::string imd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string raw = imdToRaw(imd, path);
  TempFolder folder;
  std::ofstream out(folder.image(), std::ios::binary);
  out << raw;
  out.close();
  if (!out) throw Error(folder.image() + ": cannot be written (" + std::strerror(errno) + ")");
  return readConverted(path, folder.image(), "ImageDisk");
}

}  // namespace katuva
