// Whole-file reads: every byte of a file read once, whether its size was known beforehand (the
// room reserved, often exactly), too small a guess, or none at all (a pipe).
#include "host/io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/support/files.h"

namespace host {
namespace {

using test_support::TempDir;
using test_support::writeBytes;

// A text of n bytes that shows where each byte came from.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

TEST(ReadRest, EveryByteWhateverRoomWasReserved) {
  TempDir dir;
  for (size_t size : {0ul, 1ul, 4095ul, 4096ul, 4097ul, 65536ul, 200001ul}) {
    const std::string bytes = pattern(size);
    const std::string path = dir.file("F" + std::to_string(size));
    writeBytes(path, bytes);
    // no room, the exact size, room short of it and room beyond it; text already there stays
    for (size_t reserved : {size_t{0}, size, size / 2, size + 5000}) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      std::string out = "kept:";
      out.reserve(out.size() + reserved);
      EXPECT_TRUE(readRest(fd, out));
      ::close(fd);
      EXPECT_EQ(out, "kept:" + bytes) << size << " bytes, " << reserved << " reserved";
    }
  }
}

TEST(ReadRest, APipeToItsEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string bytes = pattern(300000);
  std::thread writer([&] {
    writeAll(ends[1], bytes);
    ::close(ends[1]);
  });
  std::string out;
  EXPECT_TRUE(readRest(ends[0], out));
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(out, bytes);
}

TEST(ReadRest, AFailedReadIsTold) {
  std::string out;
  EXPECT_FALSE(readRest(-1, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace host
