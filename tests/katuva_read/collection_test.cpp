// A collection as collectors keep it, listed by katuva and read back by the analyser: disk
// images inside archives and compressed files, hard-disk images of virtual machines, the
// floppy images of emulators, raw CD images; -k, --replace and --split over many SOURCEs.
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "tests/katuva_read/read_support.h"

namespace {

namespace fs = std::filesystem;
using read_test::haveTools;
using read_test::readBytes;
using read_test::Result;
using read_test::runKatuva;
using read_test::shell;
using read_test::TempDir;
using read_test::writeBytes;

// `path` in single quotes for the shell.
std::string q(const std::string& path) {
  return "'" + path + "'";
}

// The listing katuva writes for `sources` on standard output (the run must succeed).
std::string listingOf(const std::vector<std::string>& sources) {
  std::vector<std::string> args = {"-o", "-"};
  args.insert(args.end(), sources.begin(), sources.end());
  const Result result = runKatuva(args);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// Two floppies in `tmp`: GAMES (720 KB: CHESS.EXE, README.TXT) and WORK (1.44 MB: BUDGET.WK1
// and a folder DOCS), each with a listing of its own that the archives must give again.
struct Floppies {
  std::string games, work;
};
Floppies makeFloppies(const TempDir& tmp) {
  writeBytes(tmp / "chess.exe", std::string(40000, 'c'));
  writeBytes(tmp / "readme.txt", std::string(512, 'r'));
  writeBytes(tmp / "budget.wk1", std::string(260000, 'b'));
  const Floppies f{tmp / "games.img", tmp / "work.img"};
  shell("touch -d '1990-05-06 07:08' " + q(tmp / "chess.exe") + " " + q(tmp / "readme.txt") + " " +
        q(tmp / "budget.wk1"));
  shell("mkfs.fat -C -n GAMES " + q(f.games) + " 720 && mcopy -m -i " + q(f.games) + " " +
        q(tmp / "chess.exe") + " " + q(tmp / "readme.txt") + " ::/");
  shell("mkfs.fat -C -n WORK " + q(f.work) + " 1440 && mcopy -m -i " + q(f.work) + " " +
        q(tmp / "budget.wk1") + " ::/ && mmd -i " + q(f.work) + " ::/DOCS");
  return f;
}

#ifdef KATUVA_WITH_LIBARCHIVE

TEST(Collection, ArchivesOfFloppyImagesGiveTheFloppiesOwnDisks) {
  if (!haveTools({"mkfs.fat", "mcopy", "zip", "bsdtar", "gzip", "xz", "bzip2", "zstd"}))
    GTEST_SKIP() << "mtools, zip, libarchive-tools or a compressor missing";
  TempDir tmp;
  const Floppies f = makeFloppies(tmp);
  const std::string both = listingOf({f.games, f.work});
  const std::string games = listingOf({f.games});
  ASSERT_NE(both.find(" Volume in drive A is WORK"), std::string::npos) << both;
  const std::string in = "cd " + q(tmp.path.string()) + " && ";
  struct {
    const char* file;     // made in tmp
    const char* command;  // after cd tmp
    bool twoDisks;        // both floppies, or GAMES alone
  } cases[] = {
      {"two.zip", "zip -q two.zip games.img work.img", true},
      {"two.7z", "bsdtar -cf two.7z --format 7zip games.img work.img", true},
      {"two.tar.gz", "bsdtar -czf two.tar.gz games.img work.img", true},
      {"two.tar.xz", "bsdtar -cJf two.tar.xz games.img work.img", true},
      {"two.tar.bz2", "bsdtar -cjf two.tar.bz2 games.img work.img", true},
      {"two.tar.zst", "bsdtar --zstd -cf two.tar.zst games.img work.img", true},
      {"two.cpio", "bsdtar -cf two.cpio --format newc games.img work.img", true},
      {"nested.zip",
       "mkdir -p n && zip -q n/one.zip games.img && zip -q n/two.zip work.img && "
       "cd n && zip -q ../nested.zip one.zip two.zip",
       true},
      {"games.img.gz", "gzip -c games.img >games.img.gz", false},
      {"games.ima.xz", "xz -c games.img >games.ima.xz", false},
      {"games.img.bz2", "bzip2 -c games.img >games.img.bz2", false},
      {"games.img.zst", "zstd -q -c games.img >games.img.zst", false},
      {"games.zip.gz", "zip -q g.zip games.img && gzip -c g.zip >games.zip.gz", false},
  };
  for (const auto& c : cases) {
    shell(in + c.command);
    const Result result = runKatuva({"-o", "-", tmp / c.file});
    EXPECT_EQ(result.status, 0) << c.file << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.file;
    EXPECT_EQ(result.out, c.twoDisks ? both : games) << c.file;
  }
  // read back, the analyser sees the floppies' own figures
  const std::string out = tmp / "LIST.TEM";
  ASSERT_EQ(runKatuva({"-o", out, tmp / "two.zip"}).status, 0);
  EXPECT_EQ(read_test::summaryRows(readBytes(out)),
            (std::vector<read_test::Row>{{688128, 40512, 2}, {1197056, 260000, 2}}));
}

TEST(Collection, ACabArchiveOfImagesToo) {
  if (!haveTools({"mkfs.fat", "mcopy", "gcab"})) GTEST_SKIP() << "gcab missing";
  TempDir tmp;
  const Floppies f = makeFloppies(tmp);
  shell("cd " + q(tmp.path.string()) + " && gcab -c -z two.cab games.img work.img");
  EXPECT_EQ(listingOf({tmp / "two.cab"}), listingOf({f.games, f.work}));
}

// The CRC-16 of LHA (polynomial 0xA001, reflected) and the CRC-32 of RAR and ZIP.
std::uint16_t crc16(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}
// `value` as `count` bytes, least significant first.
std::string le(std::uint32_t value, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}
constexpr std::uint32_t kDosTime = (10u << 25) | (5u << 21) | (6u << 16) | (7u << 11) | (8u << 5);

// An LHA archive (level 0 headers, method -lh0-: stored) of one file, as LHA for DOS wrote it.
std::string lhaOf(const std::string& name, const std::string& data) {
  std::string header = "-lh0-" + le(static_cast<std::uint32_t>(data.size()), 4) +
                       le(static_cast<std::uint32_t>(data.size()), 4) + le(kDosTime, 4) + '\x20' +
                       '\0' + static_cast<char>(name.size()) + name + le(crc16(data), 2);
  unsigned sum = 0;
  for (unsigned char b : header) sum += b;
  return static_cast<char>(header.size()) + std::string(1, static_cast<char>(sum & 0xFF)) + header +
         data + '\0';
}

// A RAR archive (version 2.9 headers, method 0x30: stored) of one file.
std::string rarOf(const std::string& name, const std::string& data) {
  // each block: the low half of the CRC-32 of the block from its type on, then the block
  const auto block = [](const std::string& fromType) {
    return le(crc32(fromType) & 0xFFFF, 2) + fromType;
  };
  const std::string main = std::string("\x73") + le(0, 2) + le(13, 2) + le(0, 2) + le(0, 4);
  const std::string fields = le(static_cast<std::uint32_t>(data.size()), 4) +
                             le(static_cast<std::uint32_t>(data.size()), 4) + '\0' +
                             le(crc32(data), 4) + le(kDosTime, 4) + '\x14' + '\x30' +
                             le(static_cast<std::uint32_t>(name.size()), 2) + le(0x20, 4) + name;
  const std::string file = std::string("\x74") + le(0x8000, 2) +
                           le(static_cast<std::uint32_t>(2 + 1 + 2 + 2 + fields.size()), 2) +
                           fields;
  const std::string end = std::string("\x7B") + le(0x4000, 2) + le(7, 2);
  return std::string("Rar!\x1A\x07\x00", 7) + block(main) + block(file) + data + block(end);
}

// LHA and RAR, which no tool here writes: archives made above, one floppy image in each.
TEST(Collection, LhaAndRarArchivesOfAnImage) {
  if (!haveTools({"mkfs.fat", "mcopy"})) GTEST_SKIP() << "mtools missing";
  TempDir tmp;
  const Floppies f = makeFloppies(tmp);
  const std::string games = listingOf({f.games});
  const std::string image = readBytes(f.games);
  writeBytes(tmp / "games.lzh", lhaOf("GAMES.IMG", image));
  writeBytes(tmp / "games.rar", rarOf("GAMES.IMG", image));
  for (const char* file : {"games.lzh", "games.rar"}) {
    const Result result = runKatuva({"-o", "-", tmp / file});
    EXPECT_EQ(result.status, 0) << file << ": " << result.err;
    EXPECT_EQ(result.out, games) << file;
  }
}

TEST(Collection, ImagesBesideOtherFilesAreTheDisksAndTheOthersAreNamed) {
  if (!haveTools({"mkfs.fat", "mcopy", "zip"})) GTEST_SKIP() << "mtools or zip missing";
  TempDir tmp;
  const Floppies f = makeFloppies(tmp);
  shell("mkfs.fat -C " + q(tmp / "nolabel.ima") + " 360");
  writeBytes(tmp / "file_id.diz", "A GAME\r\n");
  shell("cd " + q(tmp.path.string()) + " && zip -q mixed.zip file_id.diz games.img nolabel.ima");
  const Result result = runKatuva({"-o", "-", tmp / "mixed.zip"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "katuva: " + (tmp / "mixed.zip") +
                            ": 1 name beside its disk images left out (file_id.diz)\n");
  // an image without a label is labelled from its name in the archive
  std::string nolabel = listingOf({tmp / "nolabel.ima"});
  nolabel.replace(nolabel.find("has no label"), 12, "is NOLABEL");
  EXPECT_EQ(result.out, listingOf({f.games}) + nolabel);
}

#endif

TEST(Collection, HardDiskImagesOfVirtualMachinesGiveTheRawImagesDisks) {
  if (!haveTools({"qemu-img", "sfdisk", "mkfs.fat", "mcopy"})) GTEST_SKIP() << "qemu-img missing";
  TempDir tmp;
  const Floppies f = makeFloppies(tmp);
  const std::string hd = tmp / "hd.img";
  shell("truncate -s 5M " + q(hd) +
        " && printf 'label: dos\\nstart=2048, size=1440, type=1\\nstart=4096, size=2880, "
        "type=1\\n' | sfdisk -q " +
        q(hd) + " && dd if=" + q(f.games) + " of=" + q(hd) +
        " bs=512 seek=2048 conv=notrunc && dd if=" + q(f.work) + " of=" + q(hd) +
        " bs=512 seek=4096 conv=notrunc");
  const std::string raw = listingOf({hd});
  ASSERT_NE(raw.find(" Volume in drive A is WORK"), std::string::npos) << raw;
  const char* formats[][2] = {{"hd.vhd", "-O vpc"},     {"fixed.vhd", "-O vpc -o subformat=fixed"},
                              {"hd.qcow2", "-O qcow2"}, {"hd.vmdk", "-O vmdk"},
                              {"hd.vdi", "-O vdi"},     {"hd.vhdx", "-O vhdx"}};
  for (const auto& format : formats) {
    shell("qemu-img convert -f raw " + std::string(format[1]) + " " + q(hd) + " " +
          q(tmp / format[0]));
    ASSERT_NE(readBytes(tmp / format[0]), readBytes(hd)) << format[0];
    const Result result = runKatuva({"-o", "-", tmp / format[0]});
    EXPECT_EQ(result.status, 0) << format[0] << ": " << result.err;
    EXPECT_EQ(result.out, raw) << format[0];
  }
}

TEST(Collection, FloppyImagesOfEmulatorsAreConvertedWithDsktrans) {
  if (!haveTools({"dsktrans", "mkfs.fat", "mcopy"})) GTEST_SKIP() << "libdsk-utils missing";
  TempDir tmp;
  const Floppies f = makeFloppies(tmp);
  const std::string games = listingOf({f.games});
  for (const char* type : {"edsk", "dsk", "ldbs", "qrst", "ydsk", "sap", "jv3"}) {
    const std::string image = tmp / ("games." + std::string(type));
    shell("dsktrans -itype raw -otype " + std::string(type) + " " + q(f.games) + " " + q(image));
    ASSERT_NE(readBytes(image), readBytes(f.games)) << type;
    const Result result = runKatuva({"-o", "-", image});
    EXPECT_EQ(result.status, 0) << type << ": " << result.err;
    EXPECT_EQ(result.out, games) << type;
  }
}

// A raw CD image of `iso` in mode 1 or mode 2 (form 1) sectors of 2352 bytes.
std::string rawCd(const std::string& iso, int mode) {
  std::string raw;
  const std::string sync("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
  for (std::size_t s = 0; s * 2048 < iso.size(); ++s) {
    std::string sector =
        sync + std::string{'\0', '\2', static_cast<char>(s % 75), static_cast<char>(mode)};
    if (mode == 2) sector += std::string(8, '\0');  // the XA subheader
    sector += iso.substr(s * 2048, 2048);
    sector.resize(2352, '\0');
    raw += sector;
  }
  return raw;
}

#ifdef KATUVA_WITH_LIBARCHIVE

// A CD image tmp/cd.iso labelled GAME CD holding SETUP.EXE; its listing.
std::string makeCd(const TempDir& tmp) {
  fs::create_directory(tmp.path / "tree");
  writeBytes(tmp / "tree/setup.exe", std::string(70000, 's'));
  shell("xorriso -as mkisofs -r -V 'GAME CD' -o " + q(tmp / "cd.iso") + " " + q(tmp / "tree"));
  return listingOf({tmp / "cd.iso"});
}

TEST(Collection, RawCdImagesAndTheirCueSheetsAreReadAsTheIsoImage) {
  if (!haveTools({"xorriso"})) GTEST_SKIP() << "xorriso missing";
  TempDir tmp;
  const std::string iso = makeCd(tmp);
  ASSERT_NE(iso.find("SETUP    EXE    70000"), std::string::npos) << iso;
  writeBytes(tmp / "mode1.bin", rawCd(readBytes(tmp / "cd.iso"), 1));
  writeBytes(tmp / "mode2.bin", rawCd(readBytes(tmp / "cd.iso"), 2));
  // a sheet made on another machine names its file with a folder there
  writeBytes(tmp / "game.cue",
             "REM made elsewhere\r\nFILE \"D:\\RIPS\\MODE2.BIN\" BINARY\r\n"
             "  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
             "  TRACK 02 AUDIO\r\n    INDEX 01 00:10:00\r\n");
  fs::rename(tmp / "mode2.bin", tmp / "MODE2.BIN");
  for (const std::string& source : {tmp / "mode1.bin", tmp / "MODE2.BIN", tmp / "game.cue"}) {
    const Result result = runKatuva({"-o", "-", source});
    EXPECT_EQ(result.status, 0) << source << ": " << result.err;
    EXPECT_EQ(result.out, iso) << source;
  }
  writeBytes(tmp / "lost.cue",
             "FILE \"gone.bin\" BINARY\n TRACK 01 MODE1/2352\n INDEX 01 00:00:00\n");
  const Result lost = runKatuva({"-o", "-", tmp / "lost.cue"});
  EXPECT_EQ(lost.status, 1);
  EXPECT_EQ(lost.err, "katuva: " + (tmp / "lost.cue") + ": the file it names, " +
                          (tmp / "gone.bin") + ", is not there\n");
}

// `katuva *` in a folder of rips names each BIN beside its sheet: one CD, read once, whichever
// comes first; a BIN no sheet names is read on its own as before.
TEST(Collection, ABinGivenBesideItsCueSheetIsReadOnceThroughTheSheet) {
  if (!haveTools({"xorriso"})) GTEST_SKIP() << "xorriso missing";
  TempDir tmp;
  const std::string iso = makeCd(tmp);
  writeBytes(tmp / "game.bin", rawCd(readBytes(tmp / "cd.iso"), 1));
  writeBytes(tmp / "other.bin", rawCd(readBytes(tmp / "cd.iso"), 1));
  writeBytes(tmp / "GAME.CUE", "FILE game.bin BINARY\n TRACK 01 MODE1/2352\n INDEX 01 00:00:00\n");
  const std::vector<std::vector<std::string>> orders = {{tmp / "game.bin", tmp / "GAME.CUE"},
                                                        {tmp / "GAME.CUE", tmp / "game.bin"}};
  for (const auto& sources : orders) {
    std::vector<std::string> args = {"-o", "-"};
    args.insert(args.end(), sources.begin(), sources.end());
    const Result result = runKatuva(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, iso) << sources[0];
    EXPECT_NE(
        result.err.find(tmp / "game.bin" + ": read through its CUE sheet " + (tmp / "GAME.CUE")),
        std::string::npos)
        << result.err;
  }
  const Result two = runKatuva({"-o", "-", tmp / "GAME.CUE", tmp / "other.bin"});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_NE(two.out.find("GAME CD~2"), std::string::npos) << two.out;  // the second disk
}

#endif

}  // namespace

namespace {

using read_test::haveTools;
using read_test::Result;
using read_test::runKatuva;
using read_test::TempDir;

// Runs the analyser's reader over `listing` and returns whether it read to the end without the
// capacity stop, and how many records it stored.
bool readsWhole(const std::string& listing, int& records) {
  TempDir dir;
  read_test::writeBytes(dir.file("LIST.TEM"), listing);
  console::TestConsole tc(dir.path.string());
  catalog::RunState st(*tc.con);
  catalog::setRunConstants(st);
  catalog::createStore(*tc.con, st.store, st.settings.workName);
  const bool whole = catalog::readListing(st) == catalog::StepEntry::DiskSummary;
  records = st.store.count;
  tc.con->closeAll();
  return whole;
}

TEST(Collection, SplitFilesAreEachReadWithoutTheCapacityStop) {
  TempDir tmp;
  // 700 folders of 1 to 9 files: 2 + n records each, about 4,900 records in all
  std::vector<std::string> args = {"-o", tmp / "LIST.TEM", "-s",
                                   catalog::kEdition == catalog::Edition::Katuvc ? "3299" : "999"};
  int total = 0;
  for (int d = 0; d < 700; ++d) {
    const std::string folder = tmp / ("d" + std::to_string(d));
    std::filesystem::create_directory(folder);
    const int files = 1 + d % 9;
    for (int f = 0; f < files; ++f) read_test::writeBytes(folder + "/f" + std::to_string(f), "x");
    total += 2 + files;
    args.push_back(folder);
  }
  const Result result = runKatuva(args);
  ASSERT_EQ(result.status, 0) << result.err;
  const int most = catalog::kEdition == catalog::Edition::Katuvc ? 3299 : 999;
  std::vector<int> counts;
  for (int n = 1; n < 20; ++n) {
    const std::string name = n == 1 ? "LIST.TEM" : "LIST" + std::to_string(n) + ".TEM";
    if (!std::filesystem::exists(tmp / name)) break;
    int records = 0;
    EXPECT_TRUE(readsWhole(readBytes(tmp / name), records)) << name;
    EXPECT_LE(records, most) << name;
    counts.push_back(records);
  }
  ASSERT_GE(counts.size(), 2u);
  int read = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // a file is filled before the next starts: the disk that did not fit has at most 11 records
    if (i + 1 < counts.size()) {
      EXPECT_GT(counts[i], most - 11) << i;
    }
    read += counts[i];
  }
  EXPECT_EQ(read, total);
}

}  // namespace
