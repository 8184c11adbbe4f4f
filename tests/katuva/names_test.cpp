// 8.3 names and volume labels made from host names.
#include "katuva/names.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "katuva/disk.h"
#include "katuva/error.h"

namespace {

struct NameCase {
  const char* host;
  const char* shortName;
};

// One host name alone in its folder and the 8.3 name it gets.
const NameCase kSingleNames[] = {
    {"README", "README"},
    {"readme.txt", "README.TXT"},  // only the case differs: a valid name, no tail
    {"a.b", "A.B"},
    {"ABCDEFGH.XYZ", "ABCDEFGH.XYZ"},
    {"ab$%~1.-_@", "AB$%~1.-_@"},
    {"Long File Name.data", "LONGFI~1.DAT"},
    {"verylongname.txt", "VERYLO~1.TXT"},
    {"abcdefghi", "ABCDEF~1"},
    {"name.html", "NAME~1.HTM"},
    {"my file.txt", "MYFILE~1.TXT"},  // blanks dropped
    {"a+b.txt", "A_B~1.TXT"},         // + becomes _
    {"x,y;z=.txt", "X_Y_Z_~1.TXT"},
    {"[x]", "_X_~1"},
    {"x.tar.gz", "XTAR~1.GZ"},  // inner dots dropped, the last one starts the extension
    {"file.", "FILE~1"},
    {"caf\xc3\xa9.txt", "CAF_~1.TXT"},  // one _ for a character of several bytes
    {"   .txt", "_~1.TXT"},
};

TEST(ShortNames, SingleNames) {
  for (const NameCase& c : kSingleNames) {
    EXPECT_EQ(katuva::shortNames({c.host}), std::vector<std::string>{c.shortName}) << c.host;
  }
}

TEST(ShortNames, ValidNamesAreReservedBeforeTailsAreCounted) {
  std::vector<std::string> names =
      katuva::shortNames({"Long File Name.data", "Long File Name2.data", "longfi~1.dat"});
  EXPECT_EQ(names, (std::vector<std::string>{"LONGFI~2.DAT", "LONGFI~3.DAT", "LONGFI~1.DAT"}));
}

TEST(ShortNames, NamesDifferingOnlyInCaseGetATail) {
  std::vector<std::string> names = katuva::shortNames({"README.TXT", "readme.txt"});
  EXPECT_EQ(names, (std::vector<std::string>{"README.TXT", "README~1.TXT"}));
}

TEST(ShortNames, TenthCollisionShortensTheBase) {
  std::vector<std::string> hosts;
  for (int i = 1; i <= 10; ++i) hosts.push_back("abcdefgh" + std::to_string(i) + ".txt");
  std::vector<std::string> names = katuva::shortNames(hosts);
  EXPECT_EQ(names[0], "ABCDEF~1.TXT");
  EXPECT_EQ(names[8], "ABCDEF~9.TXT");
  EXPECT_EQ(names[9], "ABCDE~10.TXT");
}

TEST(ShortNames, SplitNameAndExtension) {
  std::string name, ext;
  katuva::splitShortName("LONGFI~1.DAT", name, ext);
  EXPECT_EQ(name, "LONGFI~1");
  EXPECT_EQ(ext, "DAT");
  katuva::splitShortName("SUB", name, ext);
  EXPECT_EQ(name, "SUB");
  EXPECT_EQ(ext, "");
}

TEST(Labels, FromFolderNames) {
  const NameCase cases[] = {
      {"disk one", "DISK ONE"},
      {"my disk.01", "MY DISK_01"},
      {"averyveryverylongname", "AVERYVERYVE"},
      {"a,b", "A_B"},
      {"  x  ", "X"},
      {"ten chars  x", "TEN CHARS"},  // cut to 11, then trailing blanks dropped
      {"", ""},
  };
  for (const NameCase& c : cases) EXPECT_EQ(katuva::labelFromName(c.host), c.shortName) << c.host;
}

TEST(Labels, ImageLabelsLoseTrailingBlanksAndCommas) {
  EXPECT_EQ(katuva::cleanLabel("MY DISK    "), "MY DISK");
  EXPECT_EQ(katuva::cleanLabel("A,B"), "A_B");
  EXPECT_EQ(katuva::cleanLabel("lowlab"), "lowlab");
}

}  // namespace

namespace {

TEST(Labels, AClashGetsANumberWithinElevenCharacters) {
  katuva::LabelBook taken;
  taken.add("FP-COMPILER");
  taken.add("LOWLAB");
  EXPECT_EQ(katuva::uniqueLabel("FP-COMPILER", taken, 1), "FP-COMPIL~2");
  EXPECT_EQ(katuva::uniqueLabel("FP-COMPILER", taken, 1), "FP-COMPIL~3");
  EXPECT_EQ(katuva::uniqueLabel("lowlab", taken, 1), "lowlab~2");  // case does not tell apart
  EXPECT_EQ(katuva::uniqueLabel("ABCDEFGH XY", taken, 1), "ABCDEFGH XY");
  EXPECT_EQ(katuva::uniqueLabel("ABCDEFGH XY", taken, 1), "ABCDEFGH~2");  // no blank before ~
  EXPECT_EQ(katuva::uniqueLabel("NEW", taken, 1), "NEW");
  EXPECT_EQ(katuva::uniqueLabel("NEW", taken, 2), "NEW~2");
  for (int n = 4; n <= 9; ++n) katuva::uniqueLabel("FP-COMPILER", taken, 1);
  EXPECT_EQ(katuva::uniqueLabel("FP-COMPILER", taken, 1), "FP-COMPI~10");
  EXPECT_TRUE(taken.has("fp-compi~10"));
}

// A disk of `count` files named N0000, N0001, ... given in reverse order.
katuva::Disk manyFiles(std::size_t count, const std::string& label, const std::string& source) {
  katuva::Disk disk;
  disk.label = label;
  disk.source = source;
  disk.freeBytes = 777;
  for (std::size_t i = count; i-- > 0;) {
    katuva::Entry entry;
    char name[16];
    std::snprintf(name, sizeof name, "N%04zu", i);
    entry.name = name;
    disk.entries.push_back(entry);
  }
  return disk;
}

TEST(Labels, ABigDiskIsSplitInNameOrder) {
  katuva::LabelBook taken;
  taken.add("SCAN~2");
  std::vector<katuva::Disk> parts = katuva::splitDisk(manyFiles(1200, "", "/x/scan.img"), taken);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].label, "SCAN");  // an unlabelled disk is named after its image
  EXPECT_EQ(parts[1].label, "SCAN~3");
  EXPECT_EQ(parts[2].label, "SCAN~4");
  EXPECT_EQ(parts[0].entries.size(), 511u);
  EXPECT_EQ(parts[1].entries.size(), 511u);
  EXPECT_EQ(parts[2].entries.size(), 178u);
  EXPECT_EQ(parts[0].entries.front().name, "N0000");
  EXPECT_EQ(parts[1].entries.front().name, "N0511");
  EXPECT_EQ(parts[2].entries.back().name, "N1199");
  EXPECT_EQ(parts[0].freeBytes, 777u);
  EXPECT_EQ(parts[1].freeBytes, 0u);
  ASSERT_EQ(parts[0].warnings.size(), 1u);
  EXPECT_TRUE(parts[1].warnings.empty());
}

TEST(Labels, ADiskOf511EntriesStaysWholeInItsOwnOrder) {
  katuva::LabelBook taken;
  std::vector<katuva::Disk> parts = katuva::splitDisk(manyFiles(511, "FULL", "f"), taken);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].entries.front().name, "N0510");
  EXPECT_TRUE(parts[0].warnings.empty());
  EXPECT_EQ(taken.taken, std::unordered_set<std::string>{"FULL"});
}

}  // namespace
