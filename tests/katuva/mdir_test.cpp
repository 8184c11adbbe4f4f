// Reading mdir's listing of an image's root folder.
#include "katuva/mdir.h"

#include <gtest/gtest.h>

#include "katuva/error.h"

namespace {

// mdir's output for a labelled floppy with a long-named file, a folder and a file written in 1999.
const char* const kLabelled =
    " Volume in drive : is MY DISK    \n"
    " Volume Serial Number is 1234-ABCD\n"
    "Directory for ::/\n"
    "\n"
    "LONGFI~1 DAT      5000 2024-03-05  15:45  Long File Name.data\n"
    "sub          <DIR>     2024-03-05   9:05 \n"
    "b        com         2 1999-12-31   0:00 \n"
    "        3 files               5 002 bytes\n"
    "                          1 454 080 bytes free\n"
    "\n";

TEST(Mdir, LabelEntriesAndFreeBytes) {
  katuva::Disk disk;
  ASSERT_TRUE(katuva::parseMdir(kLabelled, disk));
  EXPECT_EQ(disk.label, "MY DISK");
  EXPECT_EQ(disk.freeBytes, 1454080u);
  ASSERT_EQ(disk.entries.size(), 3u);
  EXPECT_EQ(disk.entries[0].name, "LONGFI~1");
  EXPECT_EQ(disk.entries[0].ext, "DAT");
  EXPECT_EQ(disk.entries[0].size, 5000u);
  EXPECT_EQ(disk.entries[0].stamp.hour, 15);
  EXPECT_EQ(disk.entries[0].stamp.minute, 45);
  EXPECT_EQ(disk.entries[1].name, "SUB");
  EXPECT_EQ(disk.entries[1].ext, "");
  EXPECT_TRUE(disk.entries[1].folder);
  EXPECT_EQ(disk.entries[1].stamp.hour, 9);
  EXPECT_EQ(disk.entries[2].name, "B");
  EXPECT_EQ(disk.entries[2].ext, "COM");
  EXPECT_EQ(disk.entries[2].stamp.year, 1999);
  EXPECT_EQ(disk.entries[2].stamp.month, 12);
  EXPECT_EQ(disk.entries[2].stamp.day, 31);
}

TEST(Mdir, EmptyDiskWithoutLabel) {
  katuva::Disk disk;
  disk.label = "stale";
  ASSERT_TRUE(
      katuva::parseMdir(" Volume in drive : has no label\n"
                        " Volume Serial Number is 3D22-6237\n"
                        "Directory for ::/\n\nNo files\n"
                        "                          1 457 664 bytes free\n\n",
                        disk));
  EXPECT_EQ(disk.label, "");
  EXPECT_TRUE(disk.entries.empty());
  EXPECT_EQ(disk.freeBytes, 1457664u);
}

TEST(Mdir, TextThatIsNoListingIsRefused) {
  katuva::Disk disk;
  EXPECT_FALSE(katuva::parseMdir("", disk));
  EXPECT_FALSE(katuva::parseMdir("init :: non DOS media\nCannot initialize '::'\n", disk));
}

}  // namespace
