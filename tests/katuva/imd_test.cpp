// ImageDisk images turned into raw sectors: data records of every type, sector numbering maps,
// optional cylinder and head maps, every sector at its place whatever the order of the file,
// sectors the image lacks as zeros, and images that are cut short, broken or describe more than
// a floppy holds.
#include <gtest/gtest.h>

#include "katuva/error.h"
#include "katuva/kinds/imagedisk.h"

namespace {

const std::string kHeader = "IMD 1.18: 01/02/1990 10:00:00\r\ncomment\x1a";

// A track record's head: mode 5, cylinder, head byte, sector count, size code 0 (128 bytes).
std::string track(int cylinder, int head, int count) {
  return std::string{'\x05', static_cast<char>(cylinder), static_cast<char>(head),
                     static_cast<char>(count), '\x00'};
}

const std::string k128(128, '\0');

TEST(Imd, RecordsOfEveryTypeInTheOrderOfTheirNumbers) {
  std::string a(128, 'a'), b(128, 'b');
  b[5] = 'B';
  std::string imd = kHeader;
  // head 0: sectors numbered 3, 1, 2: a normal, an unavailable and a compressed one
  imd += track(0, 0, 3) + "\x03\x01\x02" + '\x01' + b + '\x00' + "\x02z";
  // head 1 with cylinder and head maps: types 3-8 (deleted and error variants)
  imd += track(0, 0xC1, 6) + std::string("\x01\x02\x03\x04\x05\x06", 6) + std::string(6, '\0') +
         std::string(6, '\x01') + '\x03' + a + "\x04q" + '\x05' + a + "\x06r" + '\x07' + a +
         "\x08s";
  std::vector<std::string> warnings;
  std::string raw = katuva::imdToRaw(imd, "t.imd", &warnings);
  // No FAT boot sector: the image's own geometry, one cylinder, two heads, sectors 1-6. Head 0
  // lacks sectors 4-6 and sector 1 holds no data: zeros, each at its place.
  std::string expected = k128 + std::string(128, 'z') + b + k128 + k128 + k128 + a +
                         std::string(128, 'q') + a + std::string(128, 'r') + a +
                         std::string(128, 's');
  EXPECT_EQ(raw, expected);
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "t.imd: 4 sectors (the first: cylinder 0, head 0, sector 1) are not in "
                          "the image or hold no data; read as zeros"});
}

TEST(Imd, SectorSizesFromTheCodeAndFromASizeTable) {
  std::string imd = kHeader + std::string{'\x05', 0, 0, 1, '\x02'} + "\x01" + "\x02x";
  EXPECT_EQ(katuva::imdToRaw(imd, "t.imd"), std::string(512, 'x'));
  imd = kHeader + std::string{'\x05', 0, 0, 2, '\xff'} + "\x01\x02" +
        std::string("\x00\x01\x00\x01", 4) + "\x02x\x02y";
  EXPECT_EQ(katuva::imdToRaw(imd, "t.imd"), std::string(256, 'x') + std::string(256, 'y'));
}

TEST(Imd, TracksGoWhereTheirCylinderAndHeadSayWhateverTheirOrder) {
  // Two cylinders of two heads, stored last track first; each sector a byte of its own.
  std::string imd = kHeader;
  for (int cylinder = 1; cylinder >= 0; --cylinder) {
    for (int head = 1; head >= 0; --head) {
      imd += track(cylinder, head, 2) + "\x02\x01";
      for (int number : {2, 1})
        imd += std::string("\x02") + char('a' + cylinder * 4 + head * 2 + number - 1);
    }
  }
  std::vector<std::string> warnings;
  std::string raw = katuva::imdToRaw(imd, "t.imd", &warnings);
  std::string expected;
  for (char c = 'a'; c <= 'h'; ++c) expected += std::string(128, c);
  EXPECT_EQ(raw, expected);
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST(Imd, BrokenImagesAreOneLineErrors) {
  struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"IMD 1.18 no end mark", "t.imd: not an ImageDisk image (no header ended by byte 26)"},
      {"XMD 1.18\x1a", "t.imd: not an ImageDisk image (no header ended by byte 26)"},
      {"IMD 1.18\x1a", "t.imd: ImageDisk image without sectors"},
      {std::string("IMD 1.18\x1a\x05\x00\x00\x01", 13),
       "t.imd: ImageDisk image cut short at byte 13"},
      {std::string("IMD 1.18\x1a\x09\x00\x00\x01\x00\x01", 15),
       "t.imd: ImageDisk track at byte 9 has mode 9"},
      {std::string("IMD 1.18\x1a\x05\x00\x00\x01\x07\x01", 15),
       "t.imd: ImageDisk track at byte 15 has sector size code 7"},
      {std::string("IMD 1.18\x1a\x05\x00\x00\x01\x00\x01\x09", 16),
       "t.imd: ImageDisk sector record at byte 15 has type 9"},
      {std::string("IMD 1.18\x1a\x05\x00\x00\x01\x00\x01\x01xyz", 19),
       "t.imd: ImageDisk image cut short at byte 16"},
      {std::string("IMD 1.18\x1a\x05\x00\x00\x02\xff\x01\x02\x00\x01\x80\x00\x02x\x02y", 24),
       "t.imd: ImageDisk track at byte 9 (cylinder 0, head 0) has sectors of 128 bytes where the "
       "first has 256: not a DOS disk"},
      {std::string("IMD 1.18\x1a\x05\x00\x00\x01\x00\x01\x02x\x05\x00\x00\x01\x00\x01\x02y", 25),
       "t.imd: ImageDisk image gives cylinder 0, head 0 twice (tracks at bytes 9 and 17)"},
      {std::string("IMD 1.18\x1a\x05\x00\x00\x02\x00\x01\x01\x02x\x02y", 20),
       "t.imd: ImageDisk track at byte 9 (cylinder 0, head 0) gives sector 1 twice"},
  };
  for (const auto& c : cases) {
    try {
      katuva::imdToRaw(c.bytes, "t.imd");
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const katuva::Error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
