// Listings katuva makes from folders and images, read by the analyser in-process (built twice:
// KATUVB with its records in memory, KATUVC with the work file): the disk summary table must
// show the true free bytes, used bytes and file counts of every disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "catalog/run.h"
#include "catalog/store.h"
#include "console/test_backend.h"
#include "katuva/check.h"
#include "katuva/disk.h"
#include "katuva/listing.h"
#include "tests/katuva/katuva_support.h"

namespace {

namespace fs = std::filesystem;
using katuva_test::haveFatTools;
using katuva_test::readBytes;
using katuva_test::Result;
using katuva_test::runKatuva;
using katuva_test::shell;
using katuva_test::TempDir;
using katuva_test::writeSizedFile;

// One row of the disk summary: free bytes, used bytes and file count.
struct Row {
  long long freeBytes, usedBytes, files;
};

// The row " ########" four times, as the table prints disk `d`.
std::string rowText(int d, const Row& row) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " %8d %8lld %8lld %8lld", d, row.freeBytes, row.usedBytes,
                row.files);
  return buffer;
}

// Runs the reader and the disk summary over `listing` and returns the table's rows as shown
// on the screen (trailing blanks dropped), checking that every disk header found its summary.
std::vector<std::string> summaryTable(const fs::path& listing) {
  TempDir dir;
  fs::copy_file(listing, dir.path / "LIST.TEM");
  console::TestConsole tc(dir.path.string());
  catalog::RunState st(*tc.con);
  catalog::setRunConstants(st);
  catalog::createStore(*tc.con, st.store, st.settings.workName);
  EXPECT_EQ(catalog::readListing(st), catalog::StepEntry::DiskSummary);
  int headers = 0;
  for (int k = 1; k <= st.store.count; ++k) headers += st.store.entryNumber[k] == 0;
  EXPECT_EQ(catalog::diskSummary(st), catalog::StepEntry::DuplicateCheck);
  EXPECT_EQ(st.disks.count, headers) << "a disk without its summary line";
  std::vector<std::string> rows;
  for (int d = 1; d <= st.disks.count; ++d) {
    std::string text = tc.con->rowText(2 + d);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  tc.con->closeAll();
  return rows;
}

// The expected rows of disks 1, 2, ...
std::vector<std::string> rowsOf(const std::vector<Row>& disks) {
  std::vector<std::string> rows;
  for (std::size_t d = 0; d < disks.size(); ++d) rows.push_back(rowText(int(d) + 1, disks[d]));
  return rows;
}

// The labels of the volume lines of a listing, in order.
std::vector<std::string> labelsOf(const fs::path& listing) {
  std::vector<std::string> labels;
  std::string text = readBytes(listing);
  const std::string is = " Volume in drive A is ";
  for (std::size_t at = text.find(is); at != std::string::npos; at = text.find(is, at + 1)) {
    std::size_t end = text.find('\r', at);
    labels.push_back(text.substr(at + is.size(), end - at - is.size()));
  }
  return labels;
}

// The number of lines of `text` that hold `part`.
std::size_t linesWith(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(AnalysersRead, AFolderOf600FilesAsTwoDisks) {
  TempDir tmp;
  fs::path many = tmp.path / "usr-incl";
  fs::create_directory(many);
  // f000.txt of 1 byte to f599.txt of 600 bytes: 180300 bytes in all, written in reverse so
  // that the folder's own order is no help.
  for (int i = 599; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    writeSizedFile(many / name, static_cast<std::size_t>(i) + 1);
  }
  fs::path out = tmp.path / "LIST.TEM";
  Result result = runKatuva({"-o", out.string(), "--disk-size", "1457664", many.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "katuva: warning: " + many.string() +
                            ": 600 entries, more than the 511 the analysers read for one disk; "
                            "written as 2 disks (USR-INCL, USR-INCL~2), the free bytes with the "
                            "first\n");
  EXPECT_EQ(labelsOf(out), (std::vector<std::string>{"USR-INCL", "USR-INCL~2"}));
  std::string text = readBytes(out);
  EXPECT_LT(text.find("F510     TXT      511"), text.find("USR-INCL~2"));
  EXPECT_GT(text.find("F511     TXT      512"), text.find("USR-INCL~2"));
  // Disk 1: F000-F510, 1 + ... + 511 = 130816 bytes, and the free bytes 1457664 - 180300;
  // disk 2: F511-F599, 180300 - 130816 = 49484 bytes, nothing free of its own.
  EXPECT_EQ(summaryTable(out), rowsOf({{1277364, 130816, 511}, {0, 49484, 89}}));
}

TEST(AnalysersRead, LinksPipesAndTheLabelOfALink) {
  TempDir tmp;
  fs::path real = tmp.path / "real";
  fs::create_directory(real);
  writeSizedFile(real / "a.txt", 100);
  fs::create_directory(tmp.path / "elsewhere");
  writeSizedFile(tmp.path / "elsewhere" / "big.bin", 5000);
  fs::create_symlink("a.txt", real / "b.txt");            // a file: its size, counted
  fs::create_symlink("../elsewhere", real / "c");         // a folder: <DIR>, not followed
  fs::create_symlink("nowhere", real / "d.txt");          // broken: left out
  ASSERT_EQ(mkfifo((real / "e.fifo").c_str(), 0600), 0);  // a pipe: left out
  fs::create_directory(real / "sub");
  fs::create_symlink("../a.txt", real / "sub" / "f.txt");  // counted under the folder
  fs::create_symlink(real, tmp.path / "alias");
  fs::path out = tmp.path / "LIST.TEM";
  Result result = runKatuva({"-o", out.string(), (tmp.path / "alias").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  // 100 + 100 + 100 bytes in files: a 360 KB floppy, 362496 - 300 free.
  EXPECT_EQ(result.err, "katuva: " + (tmp.path / "alias").string() +
                            ": 300 bytes in files; listed as a 360 KB floppy (362496 bytes), "
                            "362196 bytes free\n"
                            "katuva: warning: " +
                            (tmp.path / "alias").string() +
                            ": 2 names left out: broken links, pipes, sockets or devices\n");
  EXPECT_EQ(labelsOf(out), std::vector<std::string>{"ALIAS"});
  std::string text = readBytes(out);
  EXPECT_NE(text.find("\r\nB        TXT      100  "), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nC            <DIR>     "), std::string::npos) << text;
  EXPECT_EQ(text.find("\r\nD "), std::string::npos) << text;
  EXPECT_EQ(text.find("\r\nE "), std::string::npos) << text;
  EXPECT_NE(text.find("<DIR>     ", text.find("\r\nSUB ")), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nF        TXT      100  "), std::string::npos) << text;  // in SUB
  // A.TXT, B.TXT, C, SUB and SUB\F.TXT: the used bytes are the 300 the free bytes leave out.
  EXPECT_EQ(summaryTable(out), rowsOf({{362196, 300, 5}}));
}

TEST(AnalysersRead, ALinuxListingGetsCrLfAndItsLabelsStayApart) {
  TempDir tmp;
  fs::path out = tmp.path / "LIST.TEM";
  // A listing made on Linux, LF line ends: one disk OLD of 10 used and 1000 free bytes.
  std::ofstream(out, std::ios::binary) << "\n Volume in drive A is OLD\n Directory of  A:\\\n\n"
                                          "A        TXT       10  01-02-90  10:00a\n"
                                          "        1 File(s)            1000 bytes free\n";
  fs::path old = tmp.path / "old";
  fs::create_directory(old);
  writeSizedFile(old / "x.bin", 2000);
  for (const char* name : {"fp-compiler-a", "fp-compiler-b"}) {
    fs::create_directory(tmp.path / name);
    writeSizedFile(tmp.path / name / "y.bin", 7);
  }
  Result result =
      runKatuva({"-o", out.string(), "--disk-size=362496", old.string(),
                 (tmp.path / "fp-compiler-a").string(), (tmp.path / "fp-compiler-b").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string text = readBytes(out);
  EXPECT_EQ(linesWith(text, "\n"), linesWith(text, "\r\n"));
  EXPECT_EQ(text.rfind("\r\n Volume in drive A is OLD\r\n Directory of  A:\\\r\n\r\nA  ", 0), 0u);
  EXPECT_EQ(labelsOf(out),
            (std::vector<std::string>{"OLD", "OLD~2", "FP-COMPILER", "FP-COMPIL~2"}));
  EXPECT_EQ(
      summaryTable(out),
      rowsOf({{1000, 10, 1}, {362496 - 2000, 2000, 1}, {362496 - 7, 7, 1}, {362496 - 7, 7, 1}}));
}

TEST(AnalysersRead, AFatImageOf600FilesAsTwoDisks) {
  if (!haveFatTools()) GTEST_SKIP() << "mkfs.fat or mcopy missing";
  TempDir tmp;
  fs::path files = tmp.path / "files";
  fs::create_directory(files);
  for (int i = 0; i < 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    writeSizedFile(files / name, 1);
  }
  fs::path image = tmp.path / "big.img";
  // A 1.44 MB floppy with room for 1024 names in its root folder: 2880 sectors less the boot
  // sector, two FATs of 9 and a root folder of 64 leave 2797 clusters of 512 bytes; the 600
  // files take one each, so (2797 - 600) x 512 = 1124864 bytes stay free.
  shell("mkfs.fat -C -r 1024 -n BIGROOT '" + image.string() + "' 1440");
  shell("mcopy -i '" + image.string() + "' '" + files.string() + "'/* ::/");
  fs::path out = tmp.path / "LIST.TEM";
  Result result = runKatuva({"-o", out.string(), image.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(labelsOf(out), (std::vector<std::string>{"BIGROOT", "BIGROOT~2"}));
  EXPECT_EQ(summaryTable(out), rowsOf({{1124864, 511, 511}, {0, 89, 89}}));
}

TEST(AnalysersRead, ImageNamesTheReaderWouldMisread) {
  if (!haveFatTools()) GTEST_SKIP() << "mkfs.fat or mcopy missing";
  TempDir tmp;
  fs::path image = tmp.path / "odd.img";
  writeSizedFile(tmp.path / "qab.txt", 1000000);
  writeSizedFile(tmp.path / "cab.txt", 2);
  shell("mkfs.fat -C -n ODD '" + image.string() + "' 1440");
  shell("mcopy -i '" + image.string() + "' '" + (tmp.path / "qab.txt").string() + "' '" +
        (tmp.path / "cab.txt").string() + "' ::/");
  // First bytes of directory entries that no DOS tool writes: a double quote and a comma.
  std::string bytes = readBytes(image);
  bytes[bytes.find("QAB     TXT")] = '"';
  bytes[bytes.find("CAB     TXT")] = ',';
  std::ofstream(image, std::ios::binary) << bytes;
  fs::path out = tmp.path / "LIST.TEM";
  Result result = runKatuva({"-o", out.string(), image.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(katuva::checkListing(readBytes(out)).empty());
  // 2847 clusters of 512 bytes on an empty 1.44 MB floppy; 1000000 bytes take 1954 of them
  // and 2 bytes one: (2847 - 1955) x 512 = 456704 bytes stay free.
  EXPECT_EQ(summaryTable(out), rowsOf({{456704, 1000002, 2}}));
}

}  // namespace
