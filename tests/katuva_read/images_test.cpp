// Disk images that were once misread without a word, built in the test and listed by katuva:
// ImageDisk files with sectors or tracks out of their order or missing, images cut short or with
// their sides in another order, code-page names, a FAT32 volume with a stale free count, a floppy
// with a folder and a hidden file read back by the analyser's combinations report, CD and ZIP
// times in two time zones, kinds told by their bytes and names mtools once took apart, and
// hard-disk images cut short or giving a partition twice.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <random>

#include "katuva/check.h"
#include "tests/katuva_read/read_support.h"
#include "tests/support/imd_writer.h"

namespace {

// A line of a listing file, there before a run that must leave the file as it was.
const std::string kKeep = "KEEP     TXT       10  01-01-90  12:00a\r\n";

using read_test::haveTools;
using read_test::readBytes;
using read_test::Result;
using read_test::Row;
using read_test::runKatuva;
using read_test::shell;
using read_test::summaryRows;
using read_test::TempDir;
using read_test::writeBytes;

// `path` in single quotes for the shell.
std::string q(const std::string& path) {
  return "'" + path + "'";
}

// `size` bytes that are the same in every run but have no repeated sectors.
std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A host file of `bytes` with a local date and time.
void writeStamped(const std::string& path, const std::string& bytes, int year, int month, int day,
                  int hour, int minute) {
  writeBytes(path, bytes);
  katuva_test::setTime(path, year, month, day, hour, minute);
}

// The listing katuva writes for `source` alone, and the run.
Result listed(const TempDir& tmp, const std::vector<std::string>& args, std::string& listing) {
  const std::string out = tmp / "LIST.TEM";
  std::remove(out.c_str());
  std::vector<std::string> all = {"-o", out};
  all.insert(all.end(), args.begin(), args.end());
  Result result = runKatuva(all);
  listing = readBytes(out);
  return result;
}

// The lines of a listing without their CR LF ends.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// ---- ImageDisk ---------------------------------------------------------------------------------

TEST(Images, AnImageDiskFileListsAsTheRawImageItCameFrom) {
  if (!haveTools({"mkfs.fat", "mcopy"})) GTEST_SKIP() << "mtools missing";
  TempDir tmp;
  const std::string raw = tmp / "raw.img";
  writeStamped(tmp / "prog.com", noise(3000, 1), 1987, 7, 1, 9, 30);
  writeStamped(tmp / "data.bin", noise(20000, 2), 1988, 2, 3, 16, 45);
  // 354 clusters of 1024 bytes when empty: PROG.COM takes 3, DATA.BIN 20, leaving 331.
  shell("mkfs.fat -C -n IMDDISK " + q(raw) + " 360 && mcopy -m -i " + q(raw) + " " +
        q(tmp / "prog.com") + " " + q(tmp / "data.bin") + " ::/");
  std::string rawListing;
  ASSERT_EQ(listed(tmp, {raw}, rawListing).status, 0);
  EXPECT_EQ(linesOf(rawListing),
            (std::vector<std::string>{"", " Volume in drive A is IMDDISK", " Directory of  A:\\",
                                      "", "PROG     COM     3000  07-01-87  09:30a",
                                      "DATA     BIN    20000  02-03-88  04:45p",
                                      "        2 File(s)          338944 bytes free"}));
  const std::string image = readBytes(raw);
  struct {
    const char* name;
    test_support::ImdLayout layout;
    std::string warning;  // after "katuva: warning: PATH: "
  } cases[] = {
      {"tracks stored last first", {40, 2, 9, 512, true, {}}, ""},
      // the last sector of the disk, which no file uses
      {"a free sector left out",
       {40, 2, 9, 512, false, {{39, 1, 9}}},
       "cylinder 39, head 1, sector 9 is not in the image or holds no data; read as zeros"},
      // sector 40 of the disk (cylinder 2, head 0, sector 5) holds part of DATA.BIN
      {"a sector of a file left out, tracks last first",
       {40, 2, 9, 512, true, {{2, 0, 5}, {10, 1, 2}}},
       "2 sectors (the first: cylinder 2, head 0, sector 5) are not in the image or hold no data; "
       "read as zeros"},
  };
  for (const auto& c : cases) {
    const std::string imd = tmp / "disk.imd";
    writeBytes(imd, test_support::imdOf(image, c.layout));
    std::string listing;
    Result result = listed(tmp, {imd}, listing);
    ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(listing, rawListing) << c.name;
    EXPECT_EQ(result.err,
              c.warning.empty() ? "" : "katuva: warning: " + imd + ": " + c.warning + "\n")
        << c.name;
  }
}

TEST(Images, AnImageDiskBombIsRefusedBeforeAnythingIsAllocated) {
  TempDir tmp;
  // 100 tracks of 255 sectors of 65535 bytes (from a table of sizes), each one byte repeated:
  // a file of 128 KB describing 1.67 GB.
  std::string imd = "IMD 1.18: bomb\x1a";
  for (int track = 0; track < 100; ++track) {
    imd += std::string{'\x00', static_cast<char>(track / 2), static_cast<char>(track % 2), '\xff',
                       '\xff'};
    for (int s = 1; s <= 255; ++s) imd += static_cast<char>(s);
    for (int s = 0; s < 255; ++s) imd += "\xff\xff";
    for (int s = 0; s < 255; ++s) imd += "\x02\xe5";
  }
  const std::string path = tmp / "bomb.imd";
  writeBytes(path, imd);
  ASSERT_LT(imd.size(), 140000u);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's own memory is more than the run's
  int status = -1;
  const long kb = test_support::peakMemoryKbOf(
      [&] {
        return runKatuva({"-o", tmp / "LIST.TEM", path}).status;
      },
      &status);
  EXPECT_GT(kb, 0);
  EXPECT_LT(kb, 20 * 1024) << "peak resident memory " << kb << " KB";
  EXPECT_EQ(status, 1);
#endif
  Result result = runKatuva({"-o", tmp / "LIST.TEM", path});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "katuva: " + path +
                            ": ImageDisk image describes more than the 4194304 bytes of sectors "
                            "any floppy holds; not read\n");
  EXPECT_FALSE(tmp.exists("LIST.TEM"));
}

// ---- images that are not what their boot sector says ------------------------------------------

// A 1.44 MB floppy TRUNC with `files` files F1.BIN, F2.BIN, ... of `bytes` bytes each.
std::string truncFloppy(const TempDir& tmp, int files, std::size_t bytes = 9000) {
  const std::string image = tmp / ("trunc" + std::to_string(files) + ".img");
  shell("mkfs.fat -C -n TRUNC " + q(image) + " 1440");
  std::string names;
  for (int i = 1; i <= files; ++i) {
    const std::string file = tmp / ("f" + std::to_string(i) + ".bin");
    writeStamped(file, noise(bytes, static_cast<unsigned>(i)), 1990, 1, i, 10, 0);
    names += " " + q(file);
  }
  shell("mcopy -m -i " + q(image) + names + " ::/");
  return image;
}

TEST(Images, AnImageCutShortIsRefusedWithoutForceAndNamesBothSizes) {
  if (!haveTools({"mkfs.fat", "mcopy"})) GTEST_SKIP() << "mtools missing";
  TempDir tmp;
  const std::string whole = truncFloppy(tmp, 12);
  // The root folder is sectors 19-32 (bytes 9728-16895): 100000 bytes hold all of it, 10240
  // its first sector alone, where the label and the twelve names are; the rest is not read.
  struct {
    std::size_t bytes;
    const char* rest;
  } cases[] = {{100000, ""},
               {10240,
                ", and the entries in the 13 sectors of its folders past its end are not "
                "listed"}};
  for (const auto& c : cases) {
    const std::string cut = tmp / ("cut" + std::to_string(c.bytes) + ".img");
    writeBytes(cut, readBytes(whole).substr(0, c.bytes));
    const std::string doubt = cut + ": the image has " + std::to_string(c.bytes) +
                              " bytes where its boot sector describes 1474560: it is cut short" +
                              c.rest;
    writeBytes(tmp / "LIST.TEM", kKeep);
    Result refused = runKatuva({"-o", tmp / "LIST.TEM", cut});
    EXPECT_EQ(refused.status, 1) << c.bytes;
    EXPECT_EQ(refused.err, "katuva: " + doubt + "; not written (--force writes it as read)\n");
    EXPECT_EQ(readBytes(tmp / "LIST.TEM"), kKeep);
    std::string listing;
    Result forced = listed(tmp, {"--force", cut}, listing);
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.err, "katuva: warning: " + doubt + "; written as read (--force)\n");
    // twelve files of 18 clusters of 512 bytes on a floppy of 2847: the FAT is in the image
    EXPECT_NE(listing.find("\r\n       12 File(s)         1347072 bytes free\r\n"),
              std::string::npos)
        << listing;
  }
  // The label and 20 names fill more than the first sector of the root folder (16 entries),
  // which is all of it that 10240 bytes hold: 15 names are listed, and the doubt says so.
  const std::string many = truncFloppy(tmp, 20);
  const std::string cut = tmp / "cut20.img";
  writeBytes(cut, readBytes(many).substr(0, 10240));
  std::string listing;
  Result forced = listed(tmp, {"--force", cut}, listing);
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.err, "katuva: warning: " + cut +
                            ": the image has 10240 bytes where its boot sector describes 1474560: "
                            "it is cut short, and the entries in the 13 sectors of its folders "
                            "past its end are not listed; written as read (--force)\n");
  EXPECT_NE(listing.find("\r\n       15 File(s) "), std::string::npos) << listing;
}

TEST(Images, AnImageWithItsSidesInAnotherOrderIsRefused) {
  if (!haveTools({"mkfs.fat", "mcopy", "dsktrans"})) GTEST_SKIP() << "mtools or dsktrans missing";
  TempDir tmp;
  // Side after side, the sectors where the root folder is looked for (19-32) hold those of
  // cylinder 1, head 0 (sectors 37-50 of the disk, clusters 6-19): file data on a full disk, or
  // zeros on one whose only file takes clusters 2 and 3, whose FAT then holds two clusters in use
  // that no file has.
  struct {
    int files;
    std::size_t bytes;
    const char* why;  // how the doubt starts after "PATH: "
  } cases[] = {{12, 9000, ""},
               {1, 1000, "its FAT marks 2 clusters in use but its files and folders take only 0"}};
  for (const auto& c : cases) {
    const std::string image = truncFloppy(tmp, c.files, c.bytes);
    const std::string sides = tmp / "sides.img";
    // the raw image as dsktrans writes it side after side ("out and out")
    shell("dsktrans -itype raw -otype rawoo " + q(image) + " " + q(sides));
    writeBytes(tmp / "LIST.TEM", kKeep);
    Result refused = runKatuva({"-o", tmp / "LIST.TEM", sides});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind("katuva: " + sides + ": " + c.why, 0), 0u) << refused.err;
    const std::string tail =
        ": the image is damaged or not in raw sector order; not written (--force writes it as "
        "read)\n";
    ASSERT_GE(refused.err.size(), tail.size());
    EXPECT_EQ(refused.err.substr(refused.err.size() - tail.size()), tail) << refused.err;
    EXPECT_EQ(readBytes(tmp / "LIST.TEM"), kKeep);
    EXPECT_EQ(runKatuva({"-o", tmp / "LIST.TEM", "--force", sides}).status, 0);
  }
}

// ---- names, free space -----------------------------------------------------------------------

TEST(Images, CodePageNamesKeepTheirBytes) {
  if (!haveTools({"mkfs.fat", "mcopy"})) GTEST_SKIP() << "mtools missing";
  TempDir tmp;
  const std::string image = tmp / "names.img";
  for (const char* name : {"cafe.txt", "uber.bas", "aber.bas", "dele.txt"}) {
    writeStamped(tmp / name, "12345", 1991, 3, 4, 5, 6);
  }
  shell("mkfs.fat -C -n FRANCAIS " + q(image) + " 360 && cd " + q(tmp.path.string()) +
        " && mcopy -m -i " + q(image) + " cafe.txt uber.bas aber.bas dele.txt ::/");
  // The names as a DOS with code page 437 writes them: CAFÉ.TXT, ÜBER.BAS, ÄBER.BAS; and a
  // DEL byte, which would end the line for the analysers' printer, in DELE.TXT. The label
  // FRANÇAIS in the root folder.
  std::string bytes = readBytes(image);
  auto rename = [&](const std::string& from, const std::string& to) {
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, to.size(), to);
  };
  rename("CAFE    TXT", "CAF\x90    TXT");
  rename("UBER    BAS",
         "\x9a"
         "BER    BAS");
  rename("ABER    BAS",
         "\x8e"
         "BER    BAS");
  rename("DELE    TXT", "DEL\x7f    TXT");
  rename("FRANCAIS   \x08",
         "FRAN\x80"
         "AIS   \x08");
  writeBytes(image, bytes);
  std::string listing;
  Result result = listed(tmp, {image}, listing);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "katuva: warning: " + image +
                            ": the name DEL\\x7f.TXT holds bytes a listing line cannot carry; "
                            "written as DEL_.TXT\n");
  EXPECT_EQ(linesOf(listing),
            (std::vector<std::string>{"",
                                      " Volume in drive A is FRAN\x80"
                                      "AIS",
                                      " Directory of  A:\\", "",
                                      "CAF\x90     TXT        5  03-04-91  05:06a",
                                      "\x9a"
                                      "BER     BAS        5  03-04-91  05:06a",
                                      "\x8e"
                                      "BER     BAS        5  03-04-91  05:06a",
                                      "DEL_     TXT        5  03-04-91  05:06a",
                                      "        4 File(s)          358400 bytes free"}));
  EXPECT_TRUE(katuva::checkListing(listing).empty());
}

// The free bytes mdir shows for `image` (the last "bytes free" line, its groups of digits).
std::uint64_t mdirFree(const std::string& image, const TempDir& tmp) {
  shell("mdir -i " + q(image) + " :: > " + q(tmp / "mdir.txt"));
  const std::string text = readBytes(tmp / "mdir.txt");
  const std::size_t end = text.rfind(" bytes free");
  std::size_t start = text.rfind('\n', end);
  std::uint64_t value = 0;
  for (std::size_t i = start + 1; i < end; ++i) {
    if (text[i] >= '0' && text[i] <= '9') value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

TEST(Images, TheFreeBytesOfFat32AreCountedFromTheFatNotItsHint) {
  if (!haveTools({"mkfs.fat", "mcopy", "mdir"})) GTEST_SKIP() << "mtools missing";
  TempDir tmp;
  const std::string image = tmp / "fat32.img";
  writeBytes(tmp / "big.bin", noise(300000, 3));
  shell("mkfs.fat -F 32 -s 1 -n BIGDISK -C " + q(image) + " 40000 && mcopy -i " + q(image) + " " +
        q(tmp / "big.bin") + " ::/");
  std::string bytes = readBytes(image);
  // The FSInfo sector (its number at byte 48 of the boot sector) keeps a free count at byte 488.
  const std::size_t info =
      (static_cast<unsigned char>(bytes[48]) | static_cast<unsigned char>(bytes[49]) << 8) * 512;
  ASSERT_EQ(bytes.compare(info, 4, "RRaA"), 0);
  // The truth: mtools counts the FAT itself when the count is unknown (0xFFFFFFFF).
  bytes.replace(info + 488, 4, "\xff\xff\xff\xff");
  writeBytes(tmp / "unknown.img", bytes);
  const std::uint64_t truth = mdirFree(tmp / "unknown.img", tmp);
  ASSERT_GT(truth, 30000000u);
  // A stale count of 1000 clusters: 512000 bytes.
  bytes.replace(info + 488, 4, std::string("\xe8\x03\x00\x00", 4));
  writeBytes(image, bytes);
  EXPECT_EQ(mdirFree(image, tmp), 512000u);  // what mdir, trusting the hint, shows
  std::string listing;
  Result result = listed(tmp, {image}, listing);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(listing.find(" " + std::to_string(truth) + " bytes free\r\n"), std::string::npos)
      << listing << " truth " << truth;
}

TEST(Images, AFolderAndAHiddenFileCountInTheUsedBytesAndTheCombinations) {
  if (!haveTools({"mkfs.fat", "mcopy"})) GTEST_SKIP() << "mtools missing";
  TempDir tmp;
  const std::string big = tmp / "big.img", small = tmp / "small.img";
  writeBytes(tmp / "a.txt", noise(10000, 4));
  writeBytes(tmp / "h.sys", noise(20000, 5));
  writeBytes(tmp / "b.txt", noise(30000, 6));
  // BIG: an empty 720 KB floppy, 730112 bytes free. SMALL: a 360 KB floppy of 354 clusters of
  // 1024 bytes with A.TXT (10 clusters), the hidden H.SYS (20), the folder DOCS (1) and
  // DOCS\B.TXT (30): 293 clusters, 300032 bytes, stay free; its files hold 60000 bytes.
  shell("mkfs.fat -C -n BIG " + q(big) + " 720");
  const std::string i = " -i " + q(small) + " ";
  shell("mkfs.fat -C -n SMALL " + q(small) + " 360 && mcopy" + i + q(tmp / "a.txt") + " " +
        q(tmp / "h.sys") + " ::/ && mattrib" + i + "+h ::/H.SYS && mmd" + i + "::/DOCS && mcopy" +
        i + q(tmp / "b.txt") + " ::/DOCS/");
  std::string listing;
  ASSERT_EQ(listed(tmp, {big, small}, listing).status, 0);
  EXPECT_EQ(summaryRows(listing), (std::vector<Row>{{730112, 0, 0}, {300032, 60000, 4}}));
  const std::string report = read_test::printedReport(listing, true);
  EXPECT_NE(report.find("Disk   1 has 730112 bytes free can fit Disk   2 using  60000 bytes"),
            std::string::npos)
      << report;
  // A plain DIR shows A.TXT and DOCS alone: the 10000 bytes the report once said.
  ASSERT_EQ(listed(tmp, {"--dir", big, small}, listing).status, 0);
  EXPECT_EQ(summaryRows(listing), (std::vector<Row>{{730112, 0, 0}, {300032, 10000, 2}}));
}

// ---- CD and ZIP times ------------------------------------------------------------------------

// Runs `body` with TZ set to `zone`, then puts the old TZ back.
template <class Body>
void inZone(const char* zone, Body body) {
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", zone, 1);
  tzset();
  body();
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(Images, CdAndZipTimesAreTheRecordedOnesInEveryTimeZone) {
  if (!haveTools({"xorriso", "zip"})) GTEST_SKIP() << "xorriso or zip missing";
  TempDir tmp;
  const std::string tree = tmp / "tree";
  shell("mkdir -p " + q(tree + "/sub"));
  writeBytes(tree + "/readme.txt", "hello");
  writeBytes(tree + "/sub/inner.txt", "inner");
  // 1 January 1997, 00:00 in Greenwich: 09:00 in Tokyo.
  const timespec when[2] = {{852076800, 0}, {852076800, 0}};
  for (const char* file : {"/readme.txt", "/sub/inner.txt", "/sub", ""}) {
    ::utimensat(AT_FDCWD, (tree + file).c_str(), when, 0);
  }
  const std::string iso = tmp / "cd.iso", zip = tmp / "tokyo.zip";
  shell("TZ=UTC xorriso -as mkisofs -r -V CD97 -o " + q(iso) + " " + q(tree));
  // zip writes the DOS date and time in its own zone, and the time in Greenwich beside them
  shell("cd " + q(tree) + " && TZ=Asia/Tokyo zip -q -r " + q(zip) + " .");
  // The record of README.TXT gets an offset of 9 hours (36 quarters), which is not applied.
  std::string bytes = readBytes(iso);
  const std::size_t name = bytes.find("README.TXT;1");
  ASSERT_NE(name, std::string::npos);
  bytes[name - 33 + 24] = 36;
  writeBytes(iso, bytes);
  std::string utc[2], tokyo[2];
  inZone("UTC", [&] {
    ASSERT_EQ(listed(tmp, {iso}, utc[0]).status, 0);
    ASSERT_EQ(listed(tmp, {zip}, utc[1]).status, 0);
  });
  inZone("Asia/Tokyo", [&] {
    ASSERT_EQ(listed(tmp, {iso}, tokyo[0]).status, 0);
    ASSERT_EQ(listed(tmp, {zip}, tokyo[1]).status, 0);
  });
  EXPECT_EQ(utc[0], tokyo[0]);
  EXPECT_EQ(utc[1], tokyo[1]);
  EXPECT_NE(utc[0].find("\r\nREADME   TXT        5  01-01-97  12:00a\r\n"), std::string::npos)
      << utc[0];
  EXPECT_NE(utc[0].find("\r\nINNER    TXT        5  01-01-97  12:00a\r\n"), std::string::npos)
      << utc[0];
  EXPECT_NE(utc[1].find("\r\nREADME   TXT        5  01-01-97  09:00a\r\n"), std::string::npos)
      << utc[1];
}

// ---- kinds by their bytes, names mtools took apart ----------------------------------------------

TEST(Images, ARawImageNamedCfiAndNamesWithAtSignsReadAsRawImages) {
  if (!haveTools({"mkfs.fat", "mcopy"})) GTEST_SKIP() << "mtools missing";
  TempDir tmp;
  const std::string raw = tmp / "raw.img";
  writeStamped(tmp / "game.exe", "exe", 1992, 5, 6, 7, 8);
  shell("mkfs.fat -C -n KINDS " + q(raw) + " 360 && mcopy -m -i " + q(raw) + " " +
        q(tmp / "game.exe") + " ::/");
  std::string rawListing;
  ASSERT_EQ(listed(tmp, {raw}, rawListing).status, 0);
  for (const char* name : {"games.cfi", "disk@@512.img", "a b$(x)'\";.img", "-dash.ima"}) {
    const std::string copy = tmp / name;
    writeBytes(copy, readBytes(raw));
    std::string listing;
    Result result = listed(tmp, {"--", copy}, listing);
    EXPECT_EQ(result.status, 0) << name << ": " << result.err;
    EXPECT_EQ(listing, rawListing) << name;
  }
}

// ---- hard-disk images --------------------------------------------------------------------------

// A 5 MB hard-disk image with an MBR: partition 1 a 720 KB FAT floppy from sector 2048,
// partition 2 a 1.44 MB one from sector 4096 (the table ends at byte (4096 + 2880) x 512 =
// 3571712).
std::string hardDisk(const TempDir& tmp) {
  const std::string one = tmp / "p1.img", two = tmp / "p2.img", disk = tmp / "hd.img";
  writeStamped(tmp / "one.txt", "1", 1993, 1, 1, 1, 1);
  writeStamped(tmp / "two.txt", "22", 1993, 2, 2, 2, 2);
  shell("mkfs.fat -C -n ONE " + q(one) + " 720 && mcopy -m -i " + q(one) + " " +
        q(tmp / "one.txt") + " ::/");
  shell("mkfs.fat -C -n TWO " + q(two) + " 1440 && mcopy -m -i " + q(two) + " " +
        q(tmp / "two.txt") + " ::/");
  shell("truncate -s 5M " + q(disk) +
        " && printf 'label: dos\\nstart=2048, size=1440, type=1\\nstart=4096, size=2880, "
        "type=1\\n' | sfdisk -q " +
        q(disk) + " && dd if=" + q(one) + " of=" + q(disk) + " bs=512 seek=2048 conv=notrunc" +
        " && dd if=" + q(two) + " of=" + q(disk) + " bs=512 seek=4096 conv=notrunc");
  return disk;
}

#ifdef KATUVA_WITH_BLKID
TEST(Images, AHardDiskImageCutShortSaysWhereItEnds) {
  if (!haveTools({"mkfs.fat", "mcopy", "sfdisk"})) GTEST_SKIP() << "mtools or sfdisk missing";
  TempDir tmp;
  const std::string whole = readBytes(hardDisk(tmp));
  struct {
    std::size_t bytes;
    std::string doubt;  // after "PATH: "
    std::size_t disksWithForce;
  } cases[] = {
      {2000000,
       "the image has 2000000 bytes where its partition table describes 3571712: it is cut "
       "short, and it ends before partition 2",
       1},
      // partition 2 starts at byte 2097152 and is cut 902848 bytes in
      {3000000,
       "the image has 3000000 bytes where its partition table describes 3571712: it is cut short",
       2},
  };
  for (const auto& c : cases) {
    const std::string cut = tmp / "cut.img";
    writeBytes(cut, whole.substr(0, c.bytes));
    std::remove((tmp / "LIST.TEM").c_str());
    Result refused = runKatuva({"-o", tmp / "LIST.TEM", cut});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "katuva: " + cut + ": " + c.doubt + "; not written (--force writes it as read)\n");
    EXPECT_FALSE(tmp.exists("LIST.TEM"));
    std::string listing;
    Result forced = listed(tmp, {"--force", cut}, listing);
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(katuva::checkListing(listing).size(), 0u);
    std::vector<std::string> labels;
    katuva::checkListing(listing, &labels);
    EXPECT_EQ(labels.size(), c.disksWithForce) << listing;
    EXPECT_NE(forced.err.find(cut + ": " + c.doubt + "; written as read (--force)\n"),
              std::string::npos)
        << forced.err;
    if (c.disksWithForce == 2) {
      EXPECT_NE(
          forced.err.find(cut + " partition 2: the image has 902848 bytes where its boot sector "
                                "describes 1474560: it is cut short; written as read (--force)"),
          std::string::npos)
          << forced.err;
    }
  }
}

TEST(Images, APartitionTheTableGivesTwiceIsListedOnce) {
  if (!haveTools({"mkfs.fat", "mcopy", "sfdisk"})) GTEST_SKIP() << "mtools or sfdisk missing";
  TempDir tmp;
  std::string bytes = readBytes(hardDisk(tmp));
  // The second entry of the table (byte 462) becomes a copy of the first (byte 446).
  bytes.replace(462, 16, bytes.substr(446, 16));
  const std::string disk = tmp / "twice.img";
  writeBytes(disk, bytes);
  std::string listing;
  Result result = listed(tmp, {disk}, listing);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "katuva: warning: " + disk +
                            ": partitions 1 and 2 are the same (737280 bytes from byte 1048576); "
                            "listed once\n");
  std::vector<std::string> labels;
  katuva::checkListing(listing, &labels);
  EXPECT_EQ(labels, std::vector<std::string>{"ONE"});
}
#endif

}  // namespace
