// The other floppy images libdsk reads, converted with dsktrans and read as FAT images like the
// kinds of libdsk.cpp: the CPCEMU DSK and extended DSK of Amstrad emulators, libdsk's own block
// store, Quick Release Sector Transfer, YAZE's YDSK, the SAP of Thomson emulators and the JV3 of
// TRS-80 emulators, and the fixed-size images of MYZ80, SIMH and NanoWasp.
//
// Most are known by a mark at their start. JV3, MYZ80, SIMH and NanoWasp images carry none that
// sets them apart (a table of sector headers, 0xE5 filler, a size), so their tests only guess:
// when such a guess converts to no FAT disk, the SOURCE is passed on to the next kind.
#include <vector>

#include "katuva/error.h"
#include "katuva/fat.h"
#include "katuva/kinds.h"
#include "katuva/kinds/libdsk.h"

namespace katuva {

namespace {

// A guessed kind read, or passed on as not of its kind when it does not read.
std::vector<Disk> readGuessed(const Probe& probe, const std::string& type,
                              const std::string& kind) {
  try {
    return readLibdskImage(probe.source, type, kind);
  } catch (const Error& error) {
    if (error.kind == ErrorKind::MissingTool) throw;
    throw Error(probe.source + ": not a " + kind + " image of a FAT disk", ErrorKind::NotThisKind);
  }
}

// True when the first sector is a FAT boot sector's jump: the image is no guessed kind.
bool fatJump(const Probe& probe) {
  return probe.startsWith("\xEB") || probe.startsWith("\xE9");
}

// JV3: a table of 2901 three-byte sector headers (cylinder, sector, flags; free ones 0xFF 0xFF),
// the first used, then the write-protect byte and the sectors. A table counts as one when, in
// the part the probe read, every used header names a cylinder of a floppy, no two name the same
// sector of the same side (a run of zero bytes, the boot code of a blank hard disk, would), and
// the file holds the bytes of the sectors they describe.
constexpr std::size_t kJv3Headers = 2901;
bool jv3Table(const Probe& probe) {
  constexpr off_t kTableBytes = 3 * kJv3Headers + 1;
  if (probe.head.size() < 3 * 256 || probe.info.st_size < kTableBytes + 256) return false;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(probe.head[at]); };
  if (byte(0) != 0) return false;
  constexpr std::size_t kSizes[] = {256, 128, 1024, 512};  // by the flags' low two bits
  std::vector<bool> seen(96 * 2 * 256, false);
  off_t data = 0;
  for (std::size_t at = 0; at + 3 <= probe.head.size() && at < 3 * kJv3Headers; at += 3) {
    if (byte(at) == 0xFF && byte(at + 1) == 0xFF) continue;  // a free header
    if (byte(at) > 95) return false;
    const std::size_t side = (byte(at + 2) & 0x10) != 0 ? 1 : 0;
    const std::size_t slot = (byte(at) * 2 + side) * 256 + byte(at + 1);
    if (seen[slot]) return false;
    seen[slot] = true;
    data += static_cast<off_t>(kSizes[byte(at + 2) & 3]);
  }
  return data > 0 && data <= probe.info.st_size - kTableBytes;
}

// The sizes SIMH's and NanoWasp's images have: SIMH tracks of 32 sectors of 137 bytes (254
// tracks at most), NanoWasp's 40 cylinders of 2 sides of 10 sectors of 512 bytes.
constexpr off_t kSimhTrack = 32 * 137;
constexpr off_t kSimhMost = 254 * kSimhTrack;
constexpr off_t kNanoWaspSize = 40 * 2 * 10 * 512;

}  // namespace

namespace kinds {

bool testCpcDsk(const Probe& probe) {
  return probe.startsWith("MV - CPC");
}
std::vector<Disk> readCpcDsk(const Probe& probe, const Options&) {
  return readLibdskImage(probe.source, "dsk", "CPCEMU DSK");
}

bool testExtendedDsk(const Probe& probe) {
  return probe.startsWith("EXTENDED CPC DSK");
}
std::vector<Disk> readExtendedDsk(const Probe& probe, const Options&) {
  return readLibdskImage(probe.source, "edsk", "extended DSK");
}

bool testLdbs(const Probe& probe) {
  return probe.startsWith("LBS\x01");
}
std::vector<Disk> readLdbs(const Probe& probe, const Options&) {
  return readLibdskImage(probe.source, "ldbs", "LDBS");
}

bool testQrst(const Probe& probe) {
  return probe.startsWith(std::string("QRST\0", 5));
}
std::vector<Disk> readQrst(const Probe& probe, const Options&) {
  return readLibdskImage(probe.source, "qrst", "QRST");
}

bool testYdsk(const Probe& probe) {
  return probe.startsWith("<CPM_Disk>");
}
std::vector<Disk> readYdsk(const Probe& probe, const Options&) {
  return readLibdskImage(probe.source, "ydsk", "YDSK");
}

bool testSap(const Probe& probe) {
  return probe.head.size() > 34 &&
         probe.head.compare(1, 33, "SYSTEME D'ARCHIVAGE PUKALL S.A.P.") == 0;
}
std::vector<Disk> readSap(const Probe& probe, const Options&) {
  return readLibdskImage(probe.source, "sap", "SAP");
}

// A raw image named *.jv3 (a FAT boot sector at byte 0) is read as the raw image it is.
bool testJv3(const Probe& probe) {
  return probe.isRegular() && !looksLikeFat(probe.head) &&
         (probe.extension == "jv3" || jv3Table(probe));
}
std::vector<Disk> readJv3(const Probe& probe, const Options&) {
  return readGuessed(probe, "jv3", "JV3");
}

// 256 bytes of 0xE5 before the first sector.
bool testMyz80(const Probe& probe) {
  return probe.startsWith(std::string(256, '\xE5'));
}
std::vector<Disk> readMyz80(const Probe& probe, const Options&) {
  return readGuessed(probe, "myz80", "MYZ80");
}

bool testSimh(const Probe& probe) {
  const off_t size = probe.info.st_size;
  return probe.isRegular() && !fatJump(probe) && size > 0 && size <= kSimhMost &&
         size % kSimhTrack == 0;
}
std::vector<Disk> readSimh(const Probe& probe, const Options&) {
  return readGuessed(probe, "simh", "SIMH");
}

bool testNanoWasp(const Probe& probe) {
  return probe.isRegular() && !fatJump(probe) && probe.info.st_size == kNanoWaspSize;
}
std::vector<Disk> readNanoWasp(const Probe& probe, const Options&) {
  return readGuessed(probe, "nanowasp", "NanoWasp");
}

}  // namespace kinds

}  // namespace katuva
