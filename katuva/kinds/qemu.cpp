// Hard-disk images of virtual machines and emulators: VHD (fixed and dynamic), VHDX, VMDK,
// qcow and qcow2, VDI. Each is converted with qemu-img (Debian's qemu-utils) into a sparse raw
// image in a private temporary folder and read from there as a raw image: one disk per FAT
// partition, or the one FAT file system of an image without a partition table.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/subprocess.h"
#include "host/tempdir.h"
#include "katuva/error.h"
#include "katuva/kinds.h"
#include "katuva/kinds/extracted.h"

namespace katuva {

namespace {

// The largest disk a converted image may stand for (its raw image is sparse: only the bytes in
// use take room).
constexpr std::uint64_t kLargestDisk = std::uint64_t{2} << 40;

// A path a program cannot take for an option.
std::string safeArgument(const std::string& path) {
  return path.rfind("-", 0) == 0 ? "./" + path : path;
}

// How long qemu-img may take: to tell an image's size, and to convert one (sparse, even the
// largest katuva takes converts in minutes).
constexpr long kInfoMs = 60'000;
constexpr long kConvertMs = 30 * 60'000;

// qemu-img with the arguments after its name, its output captured; stopped after waitMs.
host::Ending runQemuImg(const std::vector<std::string>& args, long waitMs) {
  host::Command qemu;
  qemu.argv = {"qemu-img"};
  qemu.argv.insert(qemu.argv.end(), args.begin(), args.end());
  const char* path = std::getenv("PATH");
  qemu.environment = std::vector<std::string>{
      std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"), "LC_ALL=C"};
  qemu.out = host::Stream::Capture;
  qemu.err = host::Stream::Capture;
  return host::run(qemu, waitMs);
}

// The first line of what a tool said on its standard error, for a message ("" when nothing).
std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (line.size() > 160) line = line.substr(0, 160) + "...";
  return line.empty() ? "" : " (" + line + ")";
}

// The disk size the image stands for, from qemu-img info (0 when it says none).
std::uint64_t virtualSize(const std::string& json) {
  const std::string key = "\"virtual-size\":";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return 0;
  return std::strtoull(json.c_str() + at + key.size(), nullptr, 10);
}

// The image at `probe`, of qemu's format `format` and known to people as `kind`, as its disks.
std::vector<Disk> readWithQemu(const Probe& probe, const Options& options,
                               const std::string& format, const std::string& kind) {
  const std::string source = safeArgument(probe.source);
  const host::Ending info =
      runQemuImg({"info", "-U", "--output=json", "-f", format, source}, kInfoMs);
  if (!info.started && info.startError == ENOENT) {
    throw missingTool(
        probe.source + ": cannot read " + kind + " images: qemu-img (qemu-utils) is not installed",
        "qemu-img", "qemu-utils");
  }
  if (!info.succeeded()) {
    throw Error(
        probe.source + ": qemu-img cannot read this " + kind + " image" + firstLine(info.err),
        ErrorKind::Damaged);
  }
  const std::uint64_t size = virtualSize(info.out);
  if (size > kLargestDisk) {
    throw Error(probe.source + ": a " + kind + " image of a disk of " + std::to_string(size) +
                    " bytes, more than katuva converts; left unread",
                ErrorKind::Damaged);
  }
  checkRoomFor(static_cast<std::uint64_t>(probe.info.st_size), probe.source);
  host::TempFolder folder;
  if (!folder.make("katuva-raw")) {
    throw Error(folder.path() + ": cannot make a private folder (" + std::strerror(errno) + ")");
  }
  const std::string raw = folder.file("disk.img");
  const host::Ending convert =
      runQemuImg({"convert", "-U", "-q", "-f", format, "-O", "raw", source, raw}, kConvertMs);
  if (convert.stopped) {
    throw Error(probe.source + ": qemu-img did not finish converting this " + kind +
                    " image within " + std::to_string(kConvertMs / 60'000) +
                    " minutes; left unread",
                ErrorKind::Damaged);
  }
  if (!convert.succeeded()) {
    throw Error(
        probe.source + ": qemu-img cannot convert this " + kind + " image" + firstLine(convert.err),
        ErrorKind::Damaged);
  }
  try {
    return readExtracted(raw, probe.source, options);
  } catch (const Error& error) {
    if (error.kind != ErrorKind::NotThisKind) throw;
    throw Error(probe.source + ": a " + kind +
                    " image holding neither a FAT file system nor a partition table",
                ErrorKind::Damaged);
  }
}

// The mark of a VHD footer (the last 512 bytes of every VHD, copied to the start of a dynamic
// or differencing one).
const std::string kVhdMark = "conectix";

}  // namespace

namespace kinds {

bool testVhd(const Probe& probe) {
  return probe.startsWith(kVhdMark) || probe.tail.rfind(kVhdMark, 0) == 0;
}
std::vector<Disk> readVhd(const Probe& probe, const Options& options) {
  return readWithQemu(probe, options, "vpc", "VHD");
}

bool testVhdx(const Probe& probe) {
  return probe.startsWith("vhdxfile");
}
std::vector<Disk> readVhdx(const Probe& probe, const Options& options) {
  return readWithQemu(probe, options, "vhdx", "VHDX");
}

// A sparse extent ("KDMV"), an ESX one ("COWD") or a text descriptor.
bool testVmdk(const Probe& probe) {
  return probe.startsWith("KDMV") || probe.startsWith("COWD") ||
         probe.startsWith("# Disk DescriptorFile");
}
std::vector<Disk> readVmdk(const Probe& probe, const Options& options) {
  return readWithQemu(probe, options, "vmdk", "VMDK");
}

// "QFI\xFB" then the version: 1 is qcow, 2 and 3 qcow2.
bool testQcow(const Probe& probe) {
  return probe.startsWith("QFI\xFB");
}
std::vector<Disk> readQcow(const Probe& probe, const Options& options) {
  const bool one =
      probe.head.size() >= 8 && probe.head.compare(4, 4, std::string("\0\0\0\1", 4)) == 0;
  return readWithQemu(probe, options, one ? "qcow" : "qcow2", one ? "qcow" : "qcow2");
}

// The signature 0xBEDA107F (little-endian) at byte 64.
bool testVdi(const Probe& probe) {
  return probe.head.size() >= 68 && probe.head.compare(64, 4, "\x7F\x10\xDA\xBE") == 0;
}
std::vector<Disk> readVdi(const Probe& probe, const Options& options) {
  return readWithQemu(probe, options, "vdi", "VDI");
}

}  // namespace kinds

}  // namespace katuva
