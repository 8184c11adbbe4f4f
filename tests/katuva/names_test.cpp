// 8.3 names and volume labels made from host names.
#include <gtest/gtest.h>

#include "katuva/katuva.h"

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
