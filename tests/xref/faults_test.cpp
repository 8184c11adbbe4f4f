// Whole TOLIX runs in-process under faults: the report on a full disk, the printer out of
// reach, source files that are binary garbage, have no line ends, are 100 MB long or vanish
// between the dialogue and the read. Every run must end through one of the program's own ways
// (status 0, or 1 with a message on the screen), never by a crash or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/test_backend.h"
#include "tests/support/support.h"
#include "tests/xref/tolix_run.h"

namespace {

using xref::testing::headerLines;
using xref::testing::TempDir;

using test_support::FaultRun;
using test_support::namesIn;

// The introduction's prompt, the constants question, the two file names, and a "G" for the
// halt menu of a full reference table should it open.
void dialogue(FaultRun& r, const std::string& input, const std::string& output) {
  for (const std::string& a : {std::string(), std::string(), input, output, std::string("G")}) {
    r.keys->answer(a);
  }
}

int run(FaultRun& r) {
  return r.run(xref::runTolix);
}

const std::string kSmall = "10 PRINT A$(I);\"X\"\r\n20 GOTO 10\r\n30 PRINT \"HI\":GOTO 20\r\n";

// A program of n numbered lines of a few words each.
std::string bigProgram(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    s += std::to_string(i * 10) + " LET V" + std::to_string(i % 500) + " = W" +
         std::to_string(i % 300) + " + " + std::to_string(i) + "\r\n";
  }
  return s;
}

// "" when status is one of TOLIX's own ends, else what is wrong.
std::string ownEnd(int status, const FaultRun& r) {
  static const std::vector<std::string> messages = {
      "File not found", "Disk full",          "Illegal function call", "Overflow",
      "Input past end", "Device Unavailable", "Device I/O Error",      "Out of memory"};
  return test_support::ownEnd(status, r, messages);
}

// --- the report on a full disk ------------------------------------------------------------------

TEST(FaultsReport, FullDiskEndsWithDiskFullAndLeavesTheSourceAlone) {
  // small: the failure shows when the report is closed; big (more than the output buffer):
  // while the report is written
  for (const std::string& source : {kSmall, bigProgram(3000)}) {
    FaultRun r;
    r.dir.write("PROG.BAS", source);
    dialogue(r, "PROG.BAS", "/dev/full");
    EXPECT_EQ(run(r), 1) << source.size();
    EXPECT_TRUE(r.shows("Disk full")) << r.screen();
    EXPECT_EQ(r.dir.read("PROG.BAS"), source);
  }
}

// --- the printer out of reach -------------------------------------------------------------------

TEST(FaultsPrinter, ReportToAnUnreachablePrinterEndsWithAMessage) {
  struct Case {
    const char* target;
    const char* message;
  };
  for (const Case& c :
       {Case{"/nonexistent/dir/lpt", "Device Unavailable"}, Case{"|false", "Device I/O Error"}}) {
    FaultRun r(c.target);
    r.dir.write("PROG.BAS", kSmall);
    dialogue(r, "PROG.BAS", "LPT1:");
    EXPECT_EQ(run(r), 1) << c.target;
    EXPECT_TRUE(r.shows(c.message)) << c.target << "\n" << r.screen();
  }
}

TEST(FaultsPrinter, ReportFileRunNeverTouchesTheUnreachablePrinter) {
  FaultRun r("/nonexistent/dir/lpt");
  r.dir.write("PROG.BAS", kSmall);
  dialogue(r, "PROG.BAS", "");
  EXPECT_EQ(run(r), 0) << r.screen();
  const std::string report = r.dir.read("PROG.XRF");
  ASSERT_GT(report.size(), headerLines("PROG.BAS").size());
  EXPECT_EQ(report.substr(0, headerLines("PROG.BAS").size()), headerLines("PROG.BAS"));
  EXPECT_EQ(report.back(), '\x1a');
}

// --- source files of no expected kind -----------------------------------------------------------

// Seeded garbage of n bytes; with lineEnds a CR LF about every 40 bytes and now and then a
// line number; without byte26 the end-of-file byte is left out so the whole of it is read.
std::string garbage(unsigned seed, size_t n, bool lineEnds, bool byte26) {
  std::mt19937 gen(seed);
  std::string out;
  while (out.size() < n) {
    const unsigned r = gen() % 1000;
    if (lineEnds && r < 25) {
      out += "\r\n";
      if (gen() % 2) out += std::to_string(gen() % 100000) + " ";
    } else {
      char c = static_cast<char>(gen() & 255);
      if (!byte26 && c == '\x1a') c = 'Z';
      out += c;
    }
  }
  return out;
}

TEST(FaultsSource, BinaryGarbageEndsThroughTheProgramsOwnWays) {
  struct Case {
    unsigned seed;
    bool lineEnds;
    bool byte26;
  };
  const std::vector<Case> cases = {{1, false, true}, {2, false, false}, {3, true, false},
                                   {4, true, false}, {5, true, true},   {6, true, false}};
  for (const Case& c : cases) {
    FaultRun r;
    r.dir.write("PROG.BAS", garbage(c.seed, 128 * 1024, c.lineEnds, c.byte26));
    const std::string before = r.dir.read("PROG.BAS");
    dialogue(r, "PROG.BAS", "");
    const int status = run(r);
    EXPECT_EQ(ownEnd(status, r), "") << "seed " << c.seed;
    EXPECT_EQ(r.dir.read("PROG.BAS"), before) << "seed " << c.seed;
    if (status == 0) {
      EXPECT_EQ(r.dir.read("PROG.XRF").back(), '\x1a') << "seed " << c.seed;
    }
  }
}

TEST(FaultsSource, EmptySourcesGiveTheHeaderAlone) {
  for (const std::string& bytes : {std::string(), std::string("\x1a"), std::string("\r\n\r\n")}) {
    FaultRun r;
    r.dir.write("PROG.BAS", bytes);
    dialogue(r, "PROG.BAS", "");
    EXPECT_EQ(run(r), 0) << r.screen();
    EXPECT_EQ(r.dir.read("PROG.XRF"), headerLines("PROG.BAS") + "\x1a");
  }
}

// 100 MB without a single line end: lines are read 255 characters at a time and the scan ends
// at its line limit (letters) or when the reference table is full (words).
TEST(FaultsSource, HundredMegabytesWithoutLineEndsEndTheScan) {
  struct Case {
    const char* what;
    std::string block;  // repeated to 100 MB
    bool tableFull;     // the halt menu of the full table opens (and takes the "G")
  };
  const std::vector<Case> cases = {{"letters", std::string(4096, 'A'), false},
                                   {"words", "10 PRINT A$(I);X:GOTO 20 ", true}};
  for (const Case& c : cases) {
    FaultRun r;
    {
      std::ofstream out(r.dir / "PROG.BAS", std::ios::binary);
      for (size_t n = 0; n < 100u * 1024 * 1024; n += c.block.size()) out << c.block;
    }
    dialogue(r, "PROG.BAS", "");
    const auto start = std::chrono::steady_clock::now();
    const int status = run(r);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::printf("100 MB of %s: %lld ms\n", c.what, static_cast<long long>(ms));
    EXPECT_EQ(status, 0) << c.what << "\n" << r.screen();
    EXPECT_EQ(r.keys->keysLeft(), !c.tableFull) << c.what;
    std::filesystem::remove(r.dir / "PROG.BAS");
    const std::string report = r.dir.read("PROG.XRF");
    EXPECT_EQ(report.back(), '\x1a') << c.what;
  }
}

// --- a source that vanishes ---------------------------------------------------------------------

TEST(FaultsVanish, SourceDeletedBeforeItIsOpenedIsNotFound) {
  FaultRun r;
  r.dir.write("PROG.BAS", kSmall);
  r.keys->onReturn = [&](int n) {
    if (n == 3) std::filesystem::remove(r.dir / "PROG.BAS");  // the input name's Return
  };
  dialogue(r, "PROG.BAS", "");
  EXPECT_EQ(run(r), 1);
  EXPECT_TRUE(r.shows("File not found")) << r.screen();
  EXPECT_FALSE(r.dir.exists("PROG.XRF"));
}

TEST(FaultsVanish, SourceDeletedAfterItWasOpenedIsReadAsItWas) {
  auto report = [](bool remove) {
    FaultRun r;
    r.dir.write("PROG.BAS", kSmall);
    r.keys->onReturn = [&](int n) {
      if (remove && n == 4) std::filesystem::remove(r.dir / "PROG.BAS");  // the output name's
    };
    dialogue(r, "PROG.BAS", "");
    EXPECT_EQ(run(r), 0) << r.screen();
    return r.dir.read("PROG.XRF");
  };
  const std::string kept = report(false);
  EXPECT_GT(kept.size(), headerLines("PROG.BAS").size() + 100);
  EXPECT_EQ(report(true), kept);
}

}  // namespace

// --- outputs never touch inputs ---------------------------------------------------------------

TEST(FaultsCollision, PrinterOnTheSourceIsRefusedAsTheReport) {
  for (bool link : {false, true}) {
    TempDir outside;
    outside.write("PROG.BAS", kSmall);
    std::string target = outside.path.string() + "/PROG.BAS";
    if (link) {
      target = outside.path.string() + "/printer.lnk";
      ASSERT_EQ(::symlink((outside.path.string() + "/PROG.BAS").c_str(), target.c_str()), 0);
    }
    FaultRun r(target);
    r.keys->answer("");
    r.keys->answer("");
    r.keys->answer(outside.path.string() + "/PROG.BAS");
    r.keys->answer("LPT1:");  // refused: the printer is the source
    r.keys->answer("OUT.XRF");
    bool refused = false;
    r.keys->onReturn = [&](int n) {
      if (n == 5) refused = r.shows("THAT IS THE INPUT FILE - GIVE ANOTHER OUTPUT NAME");
    };
    EXPECT_EQ(run(r), 0) << r.screen();
    EXPECT_TRUE(refused);
    EXPECT_EQ(outside.read("PROG.BAS"), kSmall) << link;
    EXPECT_EQ(r.dir.read("OUT.XRF").substr(0, 9), "XREF for ");
  }
}

// --- the report whole or not at all -------------------------------------------------------------

TEST(FaultsReport, AnInterruptedRunLeavesTheOldReportAndNoTemporaryFile) {
  // Ctrl+C in the middle of the scan, when the report's header is written
  FaultRun r;
  r.dir.write("PROG.BAS", bigProgram(400));
  r.dir.write("PROG.XRF", "the old report\r\n");
  for (const char* a : {"", "", "PROG.BAS", ""}) r.keys->answer(a);
  r.keys->onReturn = [&](int n) {
    if (n == 4) r.keys->pressAtPoll(50, "\x03");
  };
  EXPECT_EQ(run(r), 130);
  EXPECT_EQ(r.dir.read("PROG.XRF"), "the old report\r\n");
  EXPECT_EQ(namesIn(r.dir.path), (std::vector<std::string>{"PROG.BAS", "PROG.XRF"}));
}

TEST(FaultsReport, ANormalEndReplacesTheReportKeepingItsMode) {
  FaultRun r;
  r.dir.write("PROG.BAS", kSmall);
  r.dir.write("PROG.XRF", "the old report\r\n");
  const std::string path = r.dir.path.string() + "/PROG.XRF";
  ::chmod(path.c_str(), 0640);
  dialogue(r, "PROG.BAS", "");
  EXPECT_EQ(run(r), 0) << r.screen();
  EXPECT_EQ(r.dir.read("PROG.XRF").substr(0, headerLines("PROG.BAS").size()),
            headerLines("PROG.BAS"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(namesIn(r.dir.path), (std::vector<std::string>{"PROG.BAS", "PROG.XRF"}));
}

TEST(FaultsReport, ACharacterDeviceIsWrittenDirectlyAndStaysADevice) {
  FaultRun r;
  r.dir.write("PROG.BAS", kSmall);
  dialogue(r, "PROG.BAS", "/dev/null");
  EXPECT_EQ(run(r), 0) << r.screen();
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(FaultsFileKinds, PipesDevicesAndFoldersAreRefusedWithoutAHang) {
  struct Case {
    const char* what;
    bool asSource;  // false: as the report
  };
  for (const Case& c : {Case{"fifo", true}, Case{"/dev/zero", true}, Case{"folder", true},
                        Case{"fifo", false}, Case{"folder", false}}) {
    FaultRun r;
    r.dir.write("PROG.BAS", kSmall);
    std::string name = c.what;
    if (name == "fifo") {
      name = r.dir.path.string() + "/PIPE";
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    } else if (name == "folder") {
      name = r.dir.path.string() + "/SUB";
      std::filesystem::create_directory(name);
    }
    dialogue(r, c.asSource ? name : "PROG.BAS", c.asSource ? "" : name);
    EXPECT_EQ(run(r), 1) << c.what;
    EXPECT_TRUE(r.shows("Bad file name")) << c.what << "\n" << r.screen();
  }
}

// --- the source read as a stream ----------------------------------------------------------------

#if !defined(__SANITIZE_ADDRESS__)
TEST(FaultsSource, TwoGigabyteSparseSourceRunsInLittleMemory) {
  FaultRun r;
  ASSERT_TRUE(test_support::makeSparseFile(r.dir.path.string() + "/PROG.BAS", off_t{2} << 30));
  dialogue(r, "PROG.BAS", "");
  const long kb = test_support::peakMemoryKbOf([&] { return run(r); });
  ASSERT_GT(kb, 0);
  EXPECT_LT(kb, 20 * 1024) << "peak resident memory " << kb << " KB";
}
#endif
