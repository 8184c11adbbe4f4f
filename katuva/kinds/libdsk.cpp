// Floppy images of the kinds libdsk reads (TeleDisk, CopyQM, APRIDISK, CFI), converted to a raw
// image with dsktrans in a private temporary folder and read from there by the FAT reader.
#include "katuva/kinds/libdsk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/subprocess.h"
#include "host/tempdir.h"
#include "katuva/error.h"
#include "katuva/fat.h"
#include "katuva/kinds.h"

namespace katuva {

namespace {

// A path a program cannot take for an option.
std::string safeArgument(const std::string& path) {
  return path.rfind("-", 0) == 0 ? "./" + path : path;
}

}  // namespace

std::vector<Disk> readLibdskImage(const std::string& path, const std::string& type,
                                  const std::string& kind) {
  host::TempFolder folder;
  if (!folder.make("katuva-raw")) {
    throw Error(folder.path() + ": cannot make a private folder (" + std::strerror(errno) + ")");
  }
  const std::string raw = folder.file("disk.img");
  const char* path_ = std::getenv("PATH");
  host::Command dsktrans;
  dsktrans.argv = {"dsktrans", "-itype", type, "-otype", "raw", safeArgument(path), raw};
  dsktrans.environment = std::vector<std::string>{
      std::string("PATH=") + (path_ != nullptr ? path_ : "/usr/bin:/bin"), "LC_ALL=C"};
  // a floppy converts in well under a second: one that runs on is stopped (some kinds send
  // dsktrans into a long loop on images that only look like theirs)
  constexpr long kMostMs = 60'000;
  const host::Ending ending = host::run(dsktrans, kMostMs);
  if (ending.stopped) {
    throw Error(path + ": dsktrans did not finish converting this " + kind + " image within " +
                    std::to_string(kMostMs / 1000) + " s; left unread",
                ErrorKind::Damaged);
  }
  if (!ending.started && ending.startError == ENOENT) {
    throw missingTool(
        path + ": cannot read " + kind + " images: dsktrans (libdsk-utils) is not installed",
        "dsktrans", "libdsk-utils");
  }
  if (!ending.succeeded()) {
    throw Error(path + ": dsktrans cannot read this " + kind + " image", ErrorKind::Damaged);
  }
  return {readConvertedImage(raw, path, kind)};
}

namespace kinds {

bool testTeleDisk(const Probe& probe) {
  return probe.startsWith(std::string("TD\0", 3)) || probe.startsWith(std::string("td\0", 3));
}
std::vector<Disk> readTeleDisk(const Probe& probe, const Options&) {
  return readLibdskImage(probe.source, "tele", "TeleDisk");
}

bool testCopyQm(const Probe& probe) {
  return probe.startsWith("CQ\x14");
}
std::vector<Disk> readCopyQm(const Probe& probe, const Options&) {
  return readLibdskImage(probe.source, "copyqm", "CopyQM");
}

bool testApridisk(const Probe& probe) {
  return probe.startsWith("ACT Apricot disk image\x1a\x04");
}
std::vector<Disk> readApridisk(const Probe& probe, const Options&) {
  return readLibdskImage(probe.source, "apridisk", "APRIDISK");
}

// CFI images carry no signature: they go by the name, unless their bytes show a raw image (a FAT
// boot sector at byte 0), which the FAT kind reads.
bool testCfi(const Probe& probe) {
  return probe.isRegular() && probe.extension == "cfi" && !looksLikeFat(probe.head);
}
std::vector<Disk> readCfi(const Probe& probe, const Options&) {
  return readLibdskImage(probe.source, "cfi", "CFI");
}

}  // namespace kinds

}  // namespace katuva
