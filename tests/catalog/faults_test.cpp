// Whole analyser runs in-process under faults: the work file on a full disk, the printer out of
// reach, listing files that are binary garbage, have no line ends, are 100 MB long or vanish
// between the dialogue and the read. Every run must end through one of the program's own ways
// (status 0, or 1 with a message on the screen), never by a crash or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/test_backend.h"
#include "tests/catalog/faults_support.h"

namespace {

using catalog_test::readBytes;
using catalog_test::TempDir;
using catalog_test::writeBytes;
using catalog_test::writeListing;
using Lines = std::vector<std::string>;

const bool kB = catalog::kEdition == catalog::Edition::Katuvb;

using catalog_test::bigListing;
using catalog_test::dialogue;
using catalog_test::kDosMessages;
using catalog_test::run;
using catalog_test::smallListing;
using test_support::FaultRun;
using test_support::ownEnd;

// --- the work file on a full disk -------------------------------------------------------------

// --- the printer out of reach -----------------------------------------------------------------

TEST(FaultsPrinter, UnreachablePrinterEndsTheRunWithTheWorkFileClosed) {
  struct Case {
    const char* target;
    const char* message;
  };
  const std::vector<Case> cases = {{"/nonexistent/dir/lpt", "Device Unavailable"},
                                   {"|false", "Device I/O Error"}};
  for (const Case& c : cases) {
    FaultRun r(c.target);
    writeListing(r.dir.file("LIST.TEM"), smallListing());
    dialogue(r, "", "", "Y", {"Y", "Y", "Y", "N"});
    EXPECT_EQ(run(r), 1) << c.target;
    EXPECT_GT(r.rowOf(c.message), 0) << c.target << "\n" << r.screen();
    if (!kB) {
      // 2 header records and 6 entry records of 42 bytes, then the end-of-file byte
      const std::string work = readBytes(r.dir.file("RAMLIST.TEM"));
      ASSERT_EQ(work.size(), 8u * 42 + 1) << c.target;
      EXPECT_EQ(work.back(), '\x1a') << c.target;
    }
  }
}

// --- listing files of no expected kind --------------------------------------------------------

// Seeded garbage: n random bytes; with lineEnds a CR LF about every 40 bytes and now and then
// a volume line or a summary line, so disks open and close on garbage; without byte26 the
// end-of-file byte is left out so the whole of it is read.
std::string garbage(unsigned seed, size_t n, bool lineEnds, bool byte26) {
  std::mt19937 gen(seed);
  std::string out;
  while (out.size() < n) {
    const unsigned r = gen() % 1000;
    if (lineEnds && r < 25) {
      out += "\r\n";
    } else if (lineEnds && r < 27) {
      out += " Volume in drive A is ";
    } else if (lineEnds && r < 30) {
      out += std::to_string(gen() % 1000) + " File(s) " + std::to_string(gen()) + " bytes free";
    } else {
      char c = static_cast<char>(gen() & 255);
      if (!byte26 && c == '\x1a') c = 'Z';
      out += c;
    }
  }
  return out;
}

// The Returns of the dialogue: introduction, file names, printer and page length, four steps.
int dialogueReturns(const std::string& printer) {
  return (kB ? 2 : 3) + (printer == "Y" ? 2 : 1) + 4;
}

// A run of every step, printer on, full sort; the capacity question answered "Y" should it come.
void everyStep(FaultRun& r) {
  dialogue(r, "", "", "Y", {"Y", "Y", "Y", "Y"});
  r.keys->answer("");   // the sort key: the whole line
  r.keys->answer("Y");  // the capacity stop: go on with what is stored
}

TEST(FaultsListing, BinaryGarbageEndsThroughTheProgramsOwnWays) {
  struct Case {
    unsigned seed;
    bool lineEnds;
    bool byte26;
  };
  const std::vector<Case> cases = {{1, false, true}, {2, false, false}, {3, true, false},
                                   {4, true, false}, {5, true, true},   {6, true, false}};
  for (const Case& c : cases) {
    FaultRun r;
    writeBytes(r.dir.file("LIST.TEM"), garbage(c.seed, 48 * 1024, c.lineEnds, c.byte26));
    const std::string before = readBytes(r.dir.file("LIST.TEM"));
    everyStep(r);
    const int status = run(r);
    EXPECT_EQ(ownEnd(status, r, kDosMessages), "") << "seed " << c.seed;
    EXPECT_EQ(readBytes(r.dir.file("LIST.TEM")), before) << "seed " << c.seed;
  }
}

TEST(FaultsListing, EmptyFileAndNoDisksGiveAnEmptySummary) {
  for (const std::string& bytes : {std::string(), std::string("\x1a"), std::string("\r\n\r\n"),
                                   std::string("no disk here\r\n")}) {
    FaultRun r;
    writeBytes(r.dir.file("LIST.TEM"), bytes);
    everyStep(r);
    EXPECT_EQ(run(r), 0) << "listing of " << bytes.size() << " bytes\n" << r.screen();
  }
}

// 100 MB without a single line end: the reader takes items of at most 255 characters and its
// outer loop ends at the capacity, so only the first few hundred kilobytes are ever looked at.
TEST(FaultsListing, HundredMegabytesWithoutLineEndsStopAtTheCapacity) {
  struct Case {
    const char* what;
    std::string start;  // the first bytes
    std::string block;  // then repeated to 100 MB
  };
  const std::vector<Case> cases = {
      {"letters", "", std::string(4096, 'A')},
      {"disks", "",
       " Volume in drive A is BIG   COMMAND  COM    23791  12-30-85  12:00p     "
       "2 File(s)  327680 bytes free   "},
      // a quoted item runs to its closing quote, but never beyond 255 characters
      {"a quote", " Volume in drive A is BIG\r\n\r\n\r\n\"", std::string(4096, 'Q')},
  };
  for (const Case& c : cases) {
    FaultRun r;
    {
      std::ofstream out(r.dir.file("LIST.TEM"), std::ios::binary);
      out << c.start;
      for (size_t n = 0; n < 100u * 1024 * 1024; n += c.block.size()) out << c.block;
    }
    dialogue(r, "", "", "N", {"N", "N", "N", "N"});  // the reader and the disk summary
    r.keys->answer("Y");                             // the capacity stop: go on
    const auto start = std::chrono::steady_clock::now();
    const int status = run(r);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::printf("100 MB of %s: %lld ms\n", c.what, static_cast<long long>(ms));
    EXPECT_EQ(status, 0) << c.what << "\n" << r.screen();
    EXPECT_FALSE(r.keys->keysLeft()) << c.what << ": the capacity stop was not reached";
    std::filesystem::remove(r.dir.file("LIST.TEM"));
  }
}

// --- a listing that vanishes ------------------------------------------------------------------

// The Return that hands over the answer to the printer question (the last before the files
// are open is the one of the file names).
int printerReturn() {
  return kB ? 3 : 4;
}

TEST(FaultsVanish, ListingDeletedBeforeItIsOpenedIsNotFound) {
  FaultRun r;
  writeListing(r.dir.file("LIST.TEM"), smallListing());
  r.keys->onReturn = [&](int n) {
    if (n == 2) std::filesystem::remove(r.dir.file("LIST.TEM"));  // the input name's Return
  };
  dialogue(r, "", "", "N", {"N", "N", "N", "N"});
  EXPECT_EQ(run(r), 1);
  EXPECT_GT(r.rowOf("File not found"), 0) << r.screen();
  if (!kB) {
    // the work file, opened before the listing, is closed: nothing but the end-of-file byte
    EXPECT_EQ(readBytes(r.dir.file("RAMLIST.TEM")), "\x1a");
  }
}

TEST(FaultsVanish, ListingDeletedAfterTheDialogueOpenedIt) {
  FaultRun r;
  writeListing(r.dir.file("LIST.TEM"), smallListing());
  r.keys->onReturn = [&](int n) {
    if (n == printerReturn()) std::filesystem::remove(r.dir.file("LIST.TEM"));
  };
  dialogue(r, "", "", "N", {"N", "N", "N", "N"});
  // The listing was read whole when the dialogue opened it: the run reads that copy.
  EXPECT_EQ(run(r), 0);
  EXPECT_GT(r.rowOf("Disk"), 0) << r.screen();
  EXPECT_EQ(r.rowOf("File not found"), 0) << r.screen();
}

TEST(FaultsVanish, ListingDeletedWhileItIsReadChangesNothing) {
  auto printout = [](bool remove) {
    FaultRun r;
    writeListing(r.dir.file("LIST.TEM"), smallListing());
    r.keys->onPoll = [&](long) {
      if (remove && r.keys->returns() == dialogueReturns("Y")) {
        std::filesystem::remove(r.dir.file("LIST.TEM"));  // at the reader's first poll
      }
    };
    dialogue(r, "", "", "Y", {"Y", "Y", "Y", "N"});
    EXPECT_EQ(run(r), 0) << r.screen();
    return r.printed;
  };
  const std::string kept = printout(false);
  EXPECT_GT(kept.size(), 500u);
  EXPECT_EQ(printout(true), kept);
}

}  // namespace

// --- outputs never touch inputs ---------------------------------------------------------------

TEST(FaultsCollision, PrinterOnTheListingEndsTheRunBeforeAnythingIsWritten) {
  for (bool link : {false, true}) {
    TempDir outside;
    const std::string listing = outside.file("LIST.TEM");
    std::string target = listing;
    if (link) {
      target = outside.file("printer.lnk");
      ASSERT_EQ(::symlink(listing.c_str(), target.c_str()), 0);
    }
    FaultRun r(target);
    writeListing(listing, smallListing());
    const std::string before = readBytes(listing);
    dialogue(r, listing, "", "Y", {"Y", "Y", "Y", "N"});
    EXPECT_EQ(run(r), 1) << link;
    EXPECT_GT(r.rowOf("Printer file must not be the input file"), 0) << r.screen();
    EXPECT_EQ(readBytes(listing), before) << link;
    EXPECT_FALSE(std::filesystem::exists(r.dir.file("RAMLIST.TEM"))) << link;
  }
}

// --- files that are not regular files -----------------------------------------------------------

TEST(FaultsFileKinds, PipesDevicesAndFoldersAreRefusedWithoutAHang) {
  struct Case {
    const char* what;
    bool asListing;  // false: as the work file
  };
  const std::vector<Case> cases = {
      {"fifo", true}, {"/dev/zero", true}, {"folder", true}, {"fifo", false}, {"folder", false}};
  for (const Case& c : cases) {
    if (kB && !c.asListing) continue;
    FaultRun r;
    writeListing(r.dir.file("LIST.TEM"), smallListing());
    std::string name = c.what;
    if (name == "fifo") {
      name = r.dir.file("PIPE");
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    } else if (name == "folder") {
      name = r.dir.file("SUB");
      std::filesystem::create_directory(name);
    }
    dialogue(r, c.asListing ? name : "", c.asListing ? "" : name, "N", {"N", "N", "N", "N"});
    EXPECT_EQ(run(r), 1) << c.what << " " << c.asListing;
    EXPECT_GT(r.rowOf("Bad file name"), 0) << c.what << "\n" << r.screen();
  }
}

// --- inputs read as a stream --------------------------------------------------------------------

#if !defined(__SANITIZE_ADDRESS__)
TEST(FaultsListing, TwoGigabyteSparseListingRunsInLittleMemory) {
  FaultRun r;
  ASSERT_TRUE(test_support::makeSparseFile(r.dir.file("LIST.TEM"), off_t{2} << 30));
  dialogue(r, "", "", "N", {"Y", "Y", "Y", "N"});
  const long kb = test_support::peakMemoryKbOf([&] { return run(r); });
  ASSERT_GT(kb, 0);
  EXPECT_LT(kb, 20 * 1024) << "peak resident memory " << kb << " KB";
}
#endif
