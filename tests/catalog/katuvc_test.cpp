// The cases of KATUVC alone, built only into its test program: the work file, byte for byte,
// under faults and in the option dialogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/run.h"
#include "host/lock.h"
#include "tests/catalog/faults_support.h"
#include "tests/catalog/options_support.h"
#include "tests/catalog/reader_support.h"
#include "tests/catalog/store_support.h"

namespace {

using catalog_test::answerDialogue;
using catalog_test::bigListing;
using catalog_test::dialogue;
using catalog_test::Dialogue;
using catalog_test::Expected;
using catalog_test::kDosMessages;
using catalog_test::kHeader;
using catalog_test::kLine40;
using catalog_test::kLong45;
using catalog_test::kThreeDiskRecords;
using catalog_test::kThreeDisks;
using catalog_test::Lines;
using catalog_test::readBytes;
using catalog_test::row80;
using catalog_test::run;
using catalog_test::smallListing;
using catalog_test::Store;
using catalog_test::stored;
using catalog_test::TempDir;
using catalog_test::TestRun;
using catalog_test::writeBytes;
using catalog_test::writeListing;
using test_support::FaultRun;
using test_support::ownEnd;

TEST_F(Dialogue, WorkFileNamingTheInputFileIsRefused) {
  const std::string listing = catalog_test::readBytes(r.dir.file("LIST.TEM"));
  answerDialogue(r, "", "list.tem", {"C:LIST.TEM", "", "N", "N", "N", "N", "N"});
  run();
  EXPECT_FALSE(r.keys().keysLeft());
  EXPECT_EQ(r.st.settings.workName, "C:RAMLIST.TEM");
  EXPECT_EQ(catalog_test::readBytes(r.dir.file("LIST.TEM")), listing);
  EXPECT_EQ(r.con().rowText(4).substr(0, 36), "Input name of SORT file     list.tem");
  // The message overwrites the last colon row from the left.
  EXPECT_EQ(r.con().rowText(5),
            row80("Work file must not be the input file" + std::string(18, ':')));
  EXPECT_EQ(r.con().rowText(6).substr(0, 38), "Input name of SORT file     C:LIST.TEM");
  EXPECT_EQ(r.con().rowText(7), row80("Work file must not be the input file"));
  EXPECT_EQ(r.con().rowText(8).substr(0, 28), "Input name of SORT file     ");
}

TEST_F(Dialogue, WorkFileNamingAnotherInputFileIsRefused) {
  catalog_test::writeListing(r.dir.file("RAMLIST.TEM"), {"", " Volume in drive A is X"});
  answerDialogue(r, "C:RAMLIST.TEM", "", {"C:WORK.TMP", "N", "N", "N", "N", "N"});
  run();
  EXPECT_EQ(r.st.settings.workName, "C:WORK.TMP");
  EXPECT_EQ(catalog_test::readBytes(r.dir.file("RAMLIST.TEM")), "\r\n Volume in drive A is X\r\n");
}

TEST_F(Dialogue, WorkFileInUseByAnotherRunIsRefusedAndAskedAgain) {
  catalog_test::writeListing(r.dir.file("RAMLIST.TEM"), {"the other run's records"});
  host::FileLock otherRun;
  ASSERT_EQ(otherRun.tryLock(r.dir.file("RAMLIST.TEM")), host::LockOutcome::Locked);
  answerDialogue(r, "", "", {"c:ramlist.tem", "C:WORK.TMP", "N", "N", "N", "N", "N"});
  run();
  EXPECT_FALSE(r.keys().keysLeft());
  EXPECT_EQ(r.st.settings.workName, "C:WORK.TMP");
  EXPECT_EQ(r.con().rowText(5), row80("Work file is in use by another run" + std::string(20, ':')));
  EXPECT_EQ(r.con().rowText(6).substr(0, 41), "Input name of SORT file     c:ramlist.tem");
  EXPECT_EQ(r.con().rowText(7), row80("Work file is in use by another run"));
  EXPECT_EQ(r.con().rowText(8).substr(0, 38), "Input name of SORT file     C:WORK.TMP");
  EXPECT_EQ(catalog_test::readBytes(r.dir.file("RAMLIST.TEM")), "the other run's records\r\n");
  // the chosen work file is this run's now: another run is refused it
  host::FileLock third;
  EXPECT_EQ(third.tryLock(r.dir.file("WORK.TMP")), host::LockOutcome::Busy);
  otherRun.release();
  EXPECT_EQ(third.tryLock(r.dir.file("RAMLIST.TEM")), host::LockOutcome::Locked);
}

TEST_F(Dialogue, BadWorkFileNameEndsTheRunBeforeTheInputIsTried) {
  answerDialogue(r, "NOSUCH.TEM", "C:NODIR\\WORK.TMP", {});
  try {
    run();
    FAIL() << "restart returned";
  } catch (const console::Failure& f) {
    EXPECT_STREQ(f.what(), "Path not found");  // not "File not found" of the missing input
  }
}

TEST(Reader, WorkFileAfterLoadingByteForByte) {
  TestRun r;
  r.load(kThreeDisks);
  r.con().closeAll();
  std::string expected;
  for (const Expected& e : kThreeDiskRecords) expected += stored(e.text) + "\r\n";
  expected += "\x1a";
  std::string bytes = catalog_test::readBytes(r.dir.file("RAMLIST.TEM"));
  EXPECT_EQ(bytes.size(), 9u * 42 + 1);
  EXPECT_EQ(bytes, expected);
}

TEST_F(Store, WorkFileHoldsFortyTwoBytesARecordAndTheEndByte) {
  append(kHeader, 1, 0);
  append(kLong45, 1, 1);
  append(kLine40, 1, 2);
  catalog::openForLookup(r.con(), store, r.st.settings.workName);
  const std::string expected = "Disk #  1" + std::string(31, ' ') + "\r\n" +
                               "LONGNAME TXT    12345  12-07-85  12:00a \r\n" + kLine40 + "\r\n" +
                               "\x1a";
  EXPECT_EQ(workFile(), expected);
  EXPECT_EQ(workFile().size(), 3u * 42 + 1);
}

TEST(FaultsWorkFile, FullDiskEndsWithDiskFullAndLeavesTheListingAlone) {
  struct Case {
    const char* what;
    Lines listing;
  };
  // Small: the failure shows when the work file is closed for lookup; big (more than the
  // output buffer): while the listing is being read.
  const std::vector<Case> cases = {{"small", smallListing()}, {"big", bigListing(2500)}};
  for (const Case& c : cases) {
    FaultRun r;
    writeListing(r.dir.file("LIST.TEM"), c.listing);
    const std::string before = readBytes(r.dir.file("LIST.TEM"));
    dialogue(r, "", "/dev/full", "N", {"Y", "Y", "Y", "N"});
    EXPECT_EQ(run(r), 1) << c.what;
    EXPECT_GT(r.rowOf("Disk full"), 0) << c.what << "\n" << r.screen();
    EXPECT_EQ(readBytes(r.dir.file("LIST.TEM")), before) << c.what;
  }
}

TEST(FaultsVanish, WorkFileDeletedOrCutWhileInUseDoesNotCrash) {
  struct Case {
    const char* what;
    bool lookup;  // false: deleted while being written; true: cut to nothing in lookup
  };
  for (const Case& c : {Case{"deleted while written", false}, Case{"cut in lookup", true}}) {
    FaultRun r;
    writeListing(r.dir.file("LIST.TEM"), smallListing());
    const std::string work = r.dir.file("RAMLIST.TEM");
    bool done = false;
    r.keys->onPoll = [&](long) {
      if (done || !std::filesystem::exists(work)) return;
      const bool closed = std::filesystem::file_size(work) > 0;  // written out for lookup
      if (c.lookup && closed) {
        std::filesystem::resize_file(work, 0);
        done = true;
      } else if (!c.lookup && !closed) {
        std::filesystem::remove(work);
        done = true;
      }
    };
    dialogue(r, "", "", "Y", {"Y", "Y", "Y", "N"});
    const int status = run(r);
    EXPECT_TRUE(done) << c.what;
    EXPECT_EQ(ownEnd(status, r, kDosMessages), "") << c.what;
  }
}

TEST(FaultsCollision, WorkFileNamedAsThePrinterFileIsAskedAgain) {
  TempDir outside;
  const std::string printerFile = outside.file("LPT1.PRN");
  writeBytes(printerFile, "earlier printout\r\n");
  FaultRun r(printerFile);
  writeListing(r.dir.file("LIST.TEM"), smallListing());
  r.keys->answer("");
  r.keys->answer("");
  r.keys->answer(printerFile);  // refused
  r.keys->answer("");           // the default work file
  r.keys->answer("N");
  for (const char* a : {"N", "N", "N", "N"}) r.keys->answer(a);
  int refusalRow = 0;
  r.keys->onReturn = [&](int n) {
    if (n == 4) refusalRow = r.rowOf("Work file must not be the printer file");
  };
  EXPECT_EQ(run(r), 0) << r.screen();
  EXPECT_GT(refusalRow, 0);
  EXPECT_EQ(readBytes(printerFile), "earlier printout\r\n");
  EXPECT_EQ(readBytes(r.dir.file("RAMLIST.TEM")).size(), 8u * 42 + 1);
}

}  // namespace
