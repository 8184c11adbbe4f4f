// The console services under faults: files that vanish or are cut while open, a 100 MB input
// without line ends, a full disk and a printer out of reach at the end of a program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/test_backend.h"
#include "tests/support/support.h"

namespace console {
namespace {

namespace fs = std::filesystem;

using test_support::readBytes;
using test_support::TempDir;
using test_support::writeBytes;

// A console on the test keyboard with files in a temporary folder and the printer a host
// target ("" = captured in memory).
using FaultConsole = test_support::FaultRun;

// --- files that vanish or are cut while open ------------------------------------------------

TEST(FaultsFiles, InputRemovedOrCutAfterTheOpenReadsAsItWas) {
  for (bool cut : {false, true}) {
    FaultConsole r;
    writeBytes(r.dir / "IN.TXT", "one\r\ntwo\r\n");
    r.con->open(1, "IN.TXT", FileMode::Input);
    if (cut) {
      fs::resize_file(r.dir / "IN.TXT", 0);
    } else {
      fs::remove(r.dir / "IN.TXT");
    }
    EXPECT_EQ(r.con->readLine(1), "one");
    EXPECT_EQ(r.con->readLine(1), "two");
    EXPECT_TRUE(r.con->eof(1));
    r.con->closeAll();
  }
}

TEST(FaultsFiles, RandomFileRemovedOrCutAfterTheOpenKeepsItsRecords) {
  for (bool cut : {false, true}) {
    FaultConsole r;
    writeBytes(r.dir / "WORK.TEM", std::string(42, 'a') + std::string(42, 'b') + "\x1a");
    r.con->open(3, "WORK.TEM", FileMode::Random, 42);
    if (cut) {
      fs::resize_file(r.dir / "WORK.TEM", 0);
    } else {
      fs::remove(r.dir / "WORK.TEM");
    }
    EXPECT_EQ(r.con->getRecord(3, 2), std::string(42, 'b'));
    EXPECT_EQ(r.con->getRecord(3, 1), std::string(42, 'a'));
    EXPECT_EQ(r.con->getRecord(3, 3), std::string("\x1a") + std::string(41, '\0'));
    r.con->closeAll();
  }
}

TEST(FaultsFiles, InputThatVanishedBeforeTheOpenIsNotFound) {
  FaultConsole r;
  writeBytes(r.dir / "IN.TXT", "x\r\n");
  fs::remove(r.dir / "IN.TXT");
  const int status = runProgram(*r.con, [](Console& c) { c.open(1, "IN.TXT", FileMode::Input); });
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(r.shows("File not found"));
}

// --- 100 MB without a line end --------------------------------------------------------------

// The reader never takes more than 255 characters at a time, so the whole file is read in
// items of 255 and the last one holds what is left.
TEST(FaultsFiles, HundredMegabytesWithoutLineEndsReadIn255CharacterItems) {
  FaultConsole r;
  const size_t total = 100u * 1024 * 1024;
  {
    std::ofstream out(r.dir / "BIG.TXT", std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (size_t n = 0; n < total; n += block.size()) out << block;
  }
  r.con->open(1, "BIG.TXT", FileMode::Input);
  fs::remove(r.dir / "BIG.TXT");
  size_t items = 0, bytes = 0, longest = 0;
  std::string last;
  while (!r.con->eof(1)) {
    last = items % 2 ? r.con->readItem(1) : r.con->readLine(1);
    ++items;
    bytes += last.size();
    longest = std::max(longest, last.size());
  }
  EXPECT_EQ(longest, 255u);
  EXPECT_EQ(bytes, total);
  EXPECT_EQ(items, (total + 254) / 255);
  EXPECT_EQ(last.size(), total % 255);
  r.con->closeAll();
}

// A quoted item runs to its closing quote, but like a line it takes at most 255 characters:
// a quote that is never closed in a file without line ends cannot make one item of it all.
TEST(FaultsFiles, QuotedItemWithoutItsClosingQuoteStopsAt255Characters) {
  FaultConsole r;
  writeBytes(r.dir / "IN.TXT", "\"" + std::string(600, 'q') + ",x");
  r.con->open(1, "IN.TXT", FileMode::Input);
  EXPECT_EQ(r.con->readItem(1), std::string(255, 'q'));
  EXPECT_EQ(r.con->readItem(1), std::string(255, 'q'));
  EXPECT_EQ(r.con->readItem(1), std::string(90, 'q'));
  EXPECT_EQ(r.con->readItem(1), "x");
  EXPECT_TRUE(r.con->eof(1));
  r.con->closeAll();
}

// --- a full disk and an unreachable printer at the end of a program -------------------------

TEST(FaultsEnd, FullDiskFoundWhenTheFilesAreClosedEndsWithDiskFull) {
  FaultConsole r;
  const int status = runProgram(*r.con, [](Console& c) {
    c.open(2, "/dev/full", FileMode::Output);
    c.file(2).print("a line").nl();
  });
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(r.shows("Disk full"));
}

TEST(FaultsEnd, UnreachablePrinterEndsWithItsMessageAndTheFilesClosed) {
  struct Case {
    const char* target;
    const char* message;  // "" = no failure
  };
  const std::vector<Case> cases = {{"/nonexistent/dir/lpt", "Device Unavailable"},
                                   {"/", "Device Unavailable"},
                                   {"|false", "Device I/O Error"},
                                   {"|exit 3", "Device I/O Error"},
                                   {"|cat >/dev/null", ""}};
  for (const Case& c : cases) {
    FaultConsole r(c.target);
    const std::string out = r.dir / "OUT.TXT";
    const int status = runProgram(*r.con, [&](Console& con) {
      con.open(2, out, FileMode::Output);
      con.file(2).print("before").nl();
      for (int i = 0; i < 100; ++i) con.lpt().print("a printed line").nl();
      con.file(2).print("after").nl();
    });
    const bool fails = *c.message != '\0';
    EXPECT_EQ(status, fails ? 1 : 0) << c.target;
    if (fails) {
      EXPECT_TRUE(r.shows(c.message)) << c.target;
    }
    // the open file is closed in every case: what was written, then the end-of-file byte
    const std::string written = readBytes(out);
    ASSERT_FALSE(written.empty()) << c.target;
    EXPECT_EQ(written.substr(0, 8), "before\r\n") << c.target;
    EXPECT_EQ(written.back(), '\x1a') << c.target;
  }
}

// A printer named pipe that no program reads is out of reach at once, not a wait without end;
// with a reader on it the printed text arrives.
TEST(FaultsEnd, PrinterPipeNobodyReadsIsUnavailableAtOnce) {
  for (bool reader : {false, true}) {
    TempDir fifoDir;
    const std::string fifo = fifoDir / "LPT1";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int in = reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    FaultConsole r(fifo);
    const int status = runProgram(*r.con, [](Console& c) { c.lpt().print("to the printer").nl(); });
    if (reader) {
      char buf[64];
      const ssize_t n = ::read(in, buf, sizeof buf);
      ::close(in);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "to the printer\r\n");
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_TRUE(r.shows("Device Unavailable"));
    }
  }
}

// A page printed to a named pipe (a device that prints as it goes) reaches it at its form
// feed, while the run goes on; a printer file gathers its pages, and they are in the file
// before the program waits for a key.
TEST(FaultsEnd, PrintedPagesReachThePrinterBeforeTheProgramWaits) {
  const std::string firstPage = "page one\r\n\f\r\n";
  const std::string bothPages = firstPage + "page two\r\n";
  for (bool pipe : {true, false}) {
    TempDir printerDir;
    const std::string target = printerDir / "LPT1";
    int in = -1;
    if (pipe) {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
      in = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
    }
    std::string received;  // what the pipe gave so far
    auto arrived = [&] {
      if (!pipe) return readBytes(target);
      char buf[256];
      const ssize_t n = ::read(in, buf, sizeof buf);
      received.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
      return received;
    };
    FaultConsole r(target);
    r.keys->press("x");
    std::string atFormFeed, atWait;
    const int status = runProgram(*r.con, [&](Console& c) {
      c.lpt().print("page one").nl();
      c.lpt().formFeed();
      atFormFeed = arrived();
      c.lpt().print("page two").nl();
      c.waitKey();
      atWait = arrived();
    });
    if (in >= 0) ::close(in);
    EXPECT_EQ(status, 0) << pipe;
    if (pipe) {
      EXPECT_EQ(atFormFeed, firstPage);
    }
    EXPECT_EQ(atWait, bothPages) << pipe;
  }
}

}  // namespace
}  // namespace console
