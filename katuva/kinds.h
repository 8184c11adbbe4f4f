// The kinds of SOURCE katuva reads, as a table: each kind a name, a test of the probe (what
// the dispatcher learns of a SOURCE once: its status, its first bytes, its ISO 9660 volume
// descriptor, its name) and a reader giving the disks it holds. The dispatcher never names a
// kind: it probes the SOURCE, then the first kind whose test passes reads it; a reader that
// finds the SOURCE is not of its kind after all throws ErrorKind::NotThisKind and the next kind
// is tried.
//
// Adding a kind: its file in katuva/kinds/ defining its test and its reader (the signatures
// declared below from the table, in namespace katuva::kinds), one line in katuva/kinds/table.h,
// and its line in the help text and the manual.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "katuva/disk.h"
#include "katuva/options.h"

namespace katuva {

// What the dispatcher learns of a SOURCE before any kind is tried.
struct Probe {
  std::string source;            // the SOURCE as given
  struct stat info {};           // its status (links followed)
  std::string head;              // its first kHeadBytes bytes (a regular file), fewer when short
  std::string volumeDescriptor;  // the 2048 bytes of an ISO 9660 image's first volume descriptor
  std::string extension;         // the extension of its file name in lower case ("cfi"), or ""
  std::string tail;              // its last 512 bytes (a regular file of at least 512 bytes)
  bool member = false;           // extracted from an archive: only a test of the bytes (or of
                                 // the member's name) may claim it, never "any regular file"

  static constexpr std::size_t kHeadBytes = 4096;
  bool isFolder() const { return S_ISDIR(info.st_mode); }
  bool isRegular() const { return S_ISREG(info.st_mode); }
  bool isBlockDevice() const { return S_ISBLK(info.st_mode); }
  // True when the first bytes are `magic`.
  bool startsWith(const std::string& magic) const { return head.rfind(magic, 0) == 0; }
};

// A kind's test of the probe, and its reader: the disks of the SOURCE, in listing order (one
// for most kinds, one per FAT partition of a hard-disk image). A reader throws Error naming the
// SOURCE.
using KindTest = bool (*)(const Probe&);
using KindReader = std::vector<Disk> (*)(const Probe&, const Options&);

struct SourceKind {
  const char* name;   // "imagedisk"
  KindTest test;      // does the probe look like this kind?
  KindReader reader;  // the disks it holds
};

// The test and the reader of every kind of the table, each defined in its kind's file.
namespace kinds {
#define SOURCE_KIND(id, name)        \
  bool test##id(const Probe& probe); \
  std::vector<Disk> read##id(const Probe& probe, const Options& options);
#include "katuva/kinds/table.h"
#undef SOURCE_KIND
}  // namespace kinds

// The kinds in the order they are tried.
const std::vector<SourceKind>& sourceKinds();

// The probe of a SOURCE. Error when it does not exist or cannot be looked at.
Probe probeSource(const std::string& source);

// The disks of a SOURCE, read by the first kind whose test passes and that takes it, finished
// for the listing (finishDisks). Error naming the SOURCE when none does or the reader fails.
std::vector<Disk> readSource(const std::string& source, const Options& options);

// The disks read from a SOURCE or a capture as they are written: without --force a disk with
// doubts fails (ErrorKind::Damaged, its first doubt in the message), with it its doubts become
// warnings; with --dir only the entries of the top folder that are not hidden stay; names and
// labels are made safe for the listing (makeSafeForListing).
std::vector<Disk> finishDisks(std::vector<Disk> disks, const Options& options);

}  // namespace katuva
