// Hard-disk, CD, ZIP and floppy images built in the test, listed by katuva and read back by the
// analyser: its summary table must show every disk's true free bytes, used bytes and count.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "katuva/kinds/imagedisk.h"
#include "tests/katuva_read/read_support.h"
#include "tests/support/imd_writer.h"

namespace {

using read_test::haveTools;
using read_test::readBytes;
using read_test::Row;
using read_test::runKatuva;
using read_test::shell;
using read_test::summaryRows;
using read_test::TempDir;
using Lines = std::vector<std::string>;

// The lines of a listing without their CR LF ends.
Lines linesOf(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The fields of an entry line, "NAME.EXT SIZE DATE TIME": name in columns 1-8, extension in
// 10-12, the rest split at blanks.
std::string entryFields(const std::string& line) {
  std::string name = line.substr(0, 8), ext = line.size() > 9 ? line.substr(9, 3) : "";
  name.erase(name.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  std::string fields = ext.empty() ? name : name + "." + ext;
  std::istringstream rest(line.size() > 12 ? line.substr(12) : "");
  for (std::string word; rest >> word;) fields += " " + word;
  return fields;
}

// The lines of a listing that start with " Volume" or end in "bytes free", and the fields of
// its entry lines, in order: what a disk's identity and figures come from. Folders made during
// the test keep only "NAME <DIR>" when `folderStamps` is false.
Lines skeleton(const Lines& lines, bool folderStamps = true) {
  Lines kept;
  for (const std::string& line : lines) {
    if (line.rfind(" Volume", 0) == 0 || line.find("bytes free") != std::string::npos) {
      kept.push_back(line);
    } else if (!line.empty() && line[0] != ' ') {
      std::string fields = entryFields(line);
      std::size_t dir = fields.find(" <DIR>");
      if (!folderStamps && dir != std::string::npos) fields.resize(dir + 6);
      kept.push_back(fields);
    }
  }
  return kept;
}

// Writes a file of `size` bytes ("x" repeated) stamped with a local date and time.
void writeSizedFile(const std::string& path, std::size_t size, int year = 1986, int month = 1,
                    int day = 1, int hour = 13, int minute = 0) {
  read_test::writeBytes(path, std::string(size, 'x'));
  katuva_test::setTime(path, year, month, day, hour, minute);
}

// `path` in single quotes for the shell.
std::string q(const std::string& path) {
  return "'" + path + "'";
}

// A 720 KB floppy "GAMES" with CHESS.EXE (40000 bytes, 40 clusters of 1024) and README.TXT
// (512, 1 cluster): 1426 data sectors give 713 clusters, 730112 bytes; 688128 stay free.
void makeGames(const TempDir& tmp, const std::string& image) {
  writeSizedFile(tmp / "chess.exe", 40000, 1985, 10, 20, 12, 0);
  writeSizedFile(tmp / "readme.txt", 512);
  shell("mkfs.fat -C -n GAMES " + q(image) + " 720 && mcopy -m -i " + q(image) + " " +
        q(tmp / "chess.exe") + " " + q(tmp / "readme.txt") + " ::/");
}

// A 1.44 MB floppy "WORK" with BUDGET.WK1 (260000 bytes, 508 clusters of 512), LETTER.DOC
// (31000, 61) and the folder DOCS (1) holding INNER.TXT (5000, 10): of 2847 clusters 2267 stay
// free, 1160704 bytes; the disk's block lists all four entries, so the analyser counts
// 260000 + 31000 + 5000 = 296000 bytes used.
void makeWork(const TempDir& tmp, const std::string& image) {
  writeSizedFile(tmp / "budget.wk1", 260000, 1986, 2, 2, 10, 0);
  writeSizedFile(tmp / "letter.doc", 31000);
  writeSizedFile(tmp / "inner.txt", 5000);
  std::string i = " -i " + q(image) + " ";
  shell("mkfs.fat -C -n WORK " + q(image) + " 1440 && mcopy -m" + i + q(tmp / "budget.wk1") + " " +
        q(tmp / "letter.doc") + " ::/ && mmd" + i + "::/DOCS && mcopy -m" + i +
        q(tmp / "inner.txt") + " ::/DOCS/");
}

// True, after checking katuva's one-line refusal, when this build lacks the library a kind of
// image needs (`built` false): the rest of the test then has nothing to read.
bool refusedWithout(bool built, const read_test::Result& result, const std::string& path,
                    const std::string& what) {
  if (built) return false;
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "katuva: " + path + ": katuva was built without " + what + "\n");
  return true;
}

#ifdef KATUVA_WITH_BLKID
const bool kBlkid = true;
#else
const bool kBlkid = false;
#endif
#ifdef KATUVA_WITH_LIBARCHIVE
const bool kLibarchive = true;
#else
const bool kLibarchive = false;
#endif
const std::string kNoBlkid = "libblkid: cannot read partitioned hard-disk images";
const std::string kNoLibarchive = "libarchive: cannot read ISO or ZIP images";

const Row kGamesRow{688128, 40512, 2};
const Row kWorkRow{1160704, 296000, 4};

TEST(Sources, EveryFatPartitionOfAnMbrOrGptImageIsADisk) {
  if (!haveTools({"sfdisk", "mkfs.fat", "mcopy"})) GTEST_SKIP() << "sfdisk or mtools missing";
  struct {
    const char* table;      // sfdisk label
    const char* fatType;    // partition type of the FAT partitions
    const char* otherType;  // of the empty third one
  } cases[] = {
      {"dos", "1", "83"},
      {"gpt", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "0FC63DAF-8483-4772-8E79-3D69D8477DE4"}};
  for (const auto& c : cases) {
    TempDir tmp;
    makeGames(tmp, tmp / "games.img");
    makeWork(tmp, tmp / "work.img");
    std::string disk = tmp / "hd.img";
    shell("truncate -s 5M " + q(disk) + " && printf 'label: " + c.table +
          "\\nstart=2048, size=1440, type=" + c.fatType +
          "\\nstart=4096, size=2880, type=" + c.fatType +
          "\\nstart=8192, size=1024, type=" + c.otherType + "\\n' | sfdisk -q " + q(disk));
    shell("dd if=" + q(tmp / "games.img") + " of=" + q(disk) +
          " bs=512 seek=2048 conv=notrunc && dd if=" + q(tmp / "work.img") + " of=" + q(disk) +
          " bs=512 seek=4096 conv=notrunc");
    std::string out = tmp / "LIST.TEM";
    read_test::Result result = runKatuva({"-o", out, disk});
    if (refusedWithout(kBlkid, result, disk, kNoBlkid)) continue;
    ASSERT_EQ(result.status, 0) << c.table << ": " << result.err;
    EXPECT_EQ(result.err,
              "katuva: warning: " + disk + " partition 3 (no file system) is not FAT; left out\n");
    std::string listing = readBytes(out);
    EXPECT_EQ(
        skeleton(linesOf(listing), false),
        (Lines{" Volume in drive A is GAMES", "CHESS.EXE 40000 10-20-85 12:00p",
               "README.TXT 512 01-01-86 01:00p", "        2 File(s)          688128 bytes free",
               " Volume in drive A is WORK", "BUDGET.WK1 260000 02-02-86 10:00a",
               "LETTER.DOC 31000 01-01-86 01:00p", "DOCS <DIR>", "INNER.TXT 5000 01-01-86 01:00p",
               "        4 File(s)         1160704 bytes free"}))
        << c.table;
    EXPECT_EQ(summaryRows(listing), (std::vector<Row>{kGamesRow, kWorkRow})) << c.table;
  }
}

TEST(Sources, AnImageWithoutAFatPartitionIsRefused) {
  if (!haveTools({"sfdisk"})) GTEST_SKIP() << "sfdisk missing";
  TempDir tmp;
  std::string disk = tmp / "linux.img";
  shell("truncate -s 2M " + q(disk) + " && printf 'start=2048, type=83\\n' | sfdisk -q " + q(disk));
  read_test::Result result = runKatuva({"-o", tmp / "LIST.TEM", disk});
  if (refusedWithout(kBlkid, result, disk, kNoBlkid)) return;
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "katuva: " + disk +
                            ": a partitioned disk image without a FAT partition: partition 1 (no "
                            "file system) is not FAT\n");
}

TEST(Sources, AnIsoImageIsOneFullDisk) {
  if (!haveTools({"xorriso"})) GTEST_SKIP() << "xorriso missing";
  TempDir tmp;
  std::string tree = tmp / "tree";
  shell("mkdir -p " + q(tree + "/sub"));
  writeSizedFile(tree + "/readme.txt", 512);
  writeSizedFile(tree + "/Long Name.doc", 31000, 1996, 8, 24, 23, 11);
  writeSizedFile(tree + "/sub/inner.txt", 5000);
  std::string iso = tmp / "cd.iso";
  shell("xorriso -as mkisofs -r -V 'MY CD' -o " + q(iso) + " " + q(tree));
  std::string out = tmp / "LIST.TEM";
  read_test::Result result = runKatuva({"-o", out, iso});
  if (refusedWithout(kLibarchive, result, iso, kNoLibarchive)) return;
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string listing = readBytes(out);
  Lines lines = skeleton(linesOf(listing));
  ASSERT_EQ(lines.size(), 6u) << listing;
  EXPECT_EQ(lines[0], " Volume in drive A is MY CD");
  EXPECT_EQ(lines[1], "LONGNA~1.DOC 31000 08-24-96 11:11p");
  EXPECT_EQ(lines[2], "README.TXT 512 01-01-86 01:00p");
  EXPECT_EQ(lines[3].substr(0, 10), "SUB <DIR> ");
  EXPECT_EQ(lines[4], "INNER.TXT 5000 01-01-86 01:00p");  // the file in SUB
  EXPECT_EQ(lines[5], "        4 File(s)               0 bytes free");
  EXPECT_EQ(summaryRows(listing), (std::vector<Row>{{0, 36512, 4}}));
}

TEST(Sources, AZipArchiveIsOneFullDiskWithItsFoldersFromThePaths) {
  if (!haveTools({"zip"})) GTEST_SKIP() << "zip missing";
  TempDir tmp;
  std::string tree = tmp / "tree";
  shell("mkdir -p " + q(tree + "/docs/deep"));
  writeSizedFile(tree + "/a.com", 1000, 1990, 5, 6, 7, 8);
  writeSizedFile(tree + "/docs/deep/b.txt", 10);
  std::string zip = tmp / "games.zip";
  // -D: no entries for folders, so DOCS is known only from the path docs/deep/b.txt
  shell("cd " + q(tree) + " && zip -q -r -D " + q(zip) + " .");
  std::string out = tmp / "LIST.TEM";
  read_test::Result result = runKatuva({"-o", out, zip});
  if (refusedWithout(kLibarchive, result, zip, kNoLibarchive)) return;
  ASSERT_EQ(result.status, 0) << result.err;
  std::string listing = readBytes(out);
  // DOCS and DOCS\DEEP are known only from the path of B.TXT, whose time they take.
  EXPECT_EQ(skeleton(linesOf(listing)),
            (Lines{" Volume in drive A is GAMES", "A.COM 1000 05-06-90 07:08a",
                   "DOCS <DIR> 01-01-86 01:00p", "DEEP <DIR> 01-01-86 01:00p",
                   "B.TXT 10 01-01-86 01:00p", "        4 File(s)               0 bytes free"}));
  EXPECT_EQ(summaryRows(listing), (std::vector<Row>{{0, 1010, 4}}));
}

TEST(Sources, ACfiFloppyIsConvertedWithDsktrans) {
  if (!haveTools({"dsktrans", "mkfs.fat", "mcopy"})) GTEST_SKIP() << "libdsk-utils missing";
  TempDir tmp;
  std::string raw = tmp / "raw.img";
  makeGames(tmp, raw);
  std::string cfi = tmp / "games.cfi";
  shell("dsktrans -itype raw -otype cfi " + q(raw) + " " + q(cfi));
  ASSERT_NE(readBytes(cfi), readBytes(raw));
  std::string out = tmp / "LIST.TEM";
  read_test::Result result = runKatuva({"-o", out, cfi});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string listing = readBytes(out);
  EXPECT_EQ(
      skeleton(linesOf(listing)),
      (Lines{" Volume in drive A is GAMES", "CHESS.EXE 40000 10-20-85 12:00p",
             "README.TXT 512 01-01-86 01:00p", "        2 File(s)          688128 bytes free"}));
  EXPECT_EQ(summaryRows(listing), (std::vector<Row>{kGamesRow}));
  EXPECT_EQ(result.err, "");
}

// An ImageDisk image of a raw 360 KB floppy (40 cylinders, 2 heads, 9 sectors of 512 bytes):
// sectors stored in an interleaved order, sectors of one repeated byte compressed, and every
// odd cylinder with cylinder and head maps.
using test_support::imdOf;

TEST(Sources, AnImageDiskFloppyIsConvertedByOurOwnReader) {
  if (!haveTools({"mkfs.fat", "mcopy"})) GTEST_SKIP() << "mtools missing";
  TempDir tmp;
  std::string raw = tmp / "raw.img";
  writeSizedFile(tmp / "prog.com", 3000, 1987, 7, 1, 9, 30);
  // 354 clusters of 1024 bytes when empty; PROG.COM takes 3 of them
  shell("mkfs.fat -C -n IMDDISK " + q(raw) + " 360 && mcopy -m -i " + q(raw) + " " +
        q(tmp / "prog.com") + " ::/");
  std::string imd = tmp / "disk.imd";
  read_test::writeBytes(imd, imdOf(readBytes(raw)));
  EXPECT_EQ(katuva::imdToRaw(readBytes(imd), imd), readBytes(raw));
  std::string out = tmp / "LIST.TEM";
  read_test::Result result = runKatuva({"-o", out, imd});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string listing = readBytes(out);
  EXPECT_EQ(skeleton(linesOf(listing)),
            (Lines{" Volume in drive A is IMDDISK", "PROG.COM 3000 07-01-87 09:30a",
                   "        1 File(s)          359424 bytes free"}));
  EXPECT_EQ(summaryRows(listing), (std::vector<Row>{{359424, 3000, 1}}));
}

TEST(Sources, UnknownAndBrokenImagesKeepTheOneLineError) {
  TempDir tmp;
  struct {
    const char* name;
    std::string bytes;
    const char* message;  // after "katuva: PATH: "
  } cases[] = {
      {"notes.txt", std::string(2000, 'n'), "neither a folder nor a FAT disk image"},
      {"short.imd", std::string("IMD 1.18\x1a\x05\x00", 11),
       "ImageDisk image cut short at byte 11"},
      {"bad.td0", std::string("TD\0junk", 7), "dsktrans cannot read this TeleDisk image"},
      {"bad.cfi", std::string(5000, 'c'), "dsktrans cannot read this CFI image"},
  };
  for (const auto& c : cases) {
    const std::string name = c.name;
    const bool libdsk =
        name.find(".td0") != std::string::npos || name.find(".cfi") != std::string::npos;
    if (libdsk && !haveTools({"dsktrans"})) continue;
    std::string path = tmp / c.name;
    read_test::writeBytes(path, c.bytes);
    read_test::Result result = runKatuva({"-o", tmp / "LIST.TEM", path});
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.err, "katuva: " + path + ": " + c.message + "\n");
  }
  EXPECT_EQ(readBytes(tmp / "LIST.TEM"), "");
}

TEST(Sources, ZipMembersWithNamesInAnyEncodingAreAllRead) {
  if (!haveTools({"python3"})) GTEST_SKIP() << "python3 missing";
  TempDir tmp;
  const std::string zip = tmp / "names.zip";
  // été.txt with ZIP's UTF-8 flag, the same name in code page 437 bytes without it, plain.txt
  shell(
      "python3 -c \"import zipfile\n"
      "z = zipfile.ZipFile('" +
      zip +
      "', 'w')\n"
      "z.writestr(zipfile.ZipInfo('\\u00e9t\\u00e9.txt', (1995, 5, 6, 7, 8, 0)), 'utf8')\n"
      "z.writestr(zipfile.ZipInfo('QtQ.txt', (1995, 5, 6, 7, 8, 0)), 'cp')\n"
      "z.writestr(zipfile.ZipInfo('plain.txt', (1995, 5, 6, 7, 8, 0)), 'p')\n"
      "z.close()\n"
      "b = open('" +
      zip +
      "', 'rb').read().replace(b'QtQ.txt', b'\\x82t\\x82.txt')\n"
      "open('" +
      zip + "', 'wb').write(b)\"");
  std::string out = tmp / "LIST.TEM";
  read_test::Result result = runKatuva({"-o", out, zip});
  if (refusedWithout(kLibarchive, result, zip, kNoLibarchive)) return;
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Both names become _T_ and TXT, numbered in the order of their bytes (0x82 before 0xC3).
  EXPECT_EQ(skeleton(linesOf(readBytes(out))),
            (Lines{" Volume in drive A is NAMES", "PLAIN.TXT 1 05-06-95 07:08a",
                   "_T_~1.TXT 2 05-06-95 07:08a", "_T_~2.TXT 4 05-06-95 07:08a",
                   "        3 File(s)               0 bytes free"}));
}

}  // namespace
