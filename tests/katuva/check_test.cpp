// katuva --check: each fault the analysers would misread, in a listing made for it, and clean
// listings that pass.
#include "katuva/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "tests/katuva/katuva_support.h"

namespace {

namespace fs = std::filesystem;
using katuva_test::readBytes;
using katuva_test::Result;
using katuva_test::runKatuva;
using katuva_test::TempDir;
using katuva_test::writeSizedFile;

// The lines of a disk, each ended by `end`: empty line, volume line, directory line, empty
// line, the entries and (unless empty) the summary line.
std::string disk(const std::string& label, const std::vector<std::string>& entries,
                 const std::string& summary, const std::string& end = "\r\n") {
  std::string text =
      end + " Volume in drive A is " + label + end + " Directory of  A:\\" + end + end;
  for (const std::string& entry : entries) text += entry + end;
  return summary.empty() ? text : text + summary + end;
}

const std::string kEntry = "README   TXT        6  05-06-90  07:08a";
const std::string kSummary = "        1 File(s)          354304 bytes free";

// `count` copies of the entry line.
std::vector<std::string> entries(std::size_t count) {
  return std::vector<std::string>(count, kEntry);
}

struct CheckCase {
  const char* fault;
  std::string listing;
  int disk;           // of the finding
  std::size_t line;   // of the finding
  const char* start;  // how the finding's text starts
};

TEST(Check, EachFaultIsFoundWhereItIs) {
  const std::string twoDisks = disk("ONE", {kEntry}, kSummary) + disk("TWO", {kEntry}, kSummary);
  const std::vector<CheckCase> cases = {
      {"no summary line", disk("ONE", {kEntry}, "") + disk("TWO", {kEntry}, kSummary), 1, 7,
       "no summary line before the next disk's volume line: the analysers read both disks as one"},
      {"no summary line at the end", disk("ONE", {kEntry}, kSummary) + disk("TWO", {kEntry}, ""), 2,
       8, "no summary line before the end of the file"},
      {"512 entry lines", disk("BIG", entries(512), kSummary), 1, 2, "more than 511 entry lines"},
      {"thousands separators", disk("ONE", {"README   TXT  1,234,567  05-06-90  07:08a"}, kSummary),
       1, 5, "thousands separators"},
      {"a size of 9 digits", disk("ONE", {"README   TXT123456789  05-06-90  07:08a"}, kSummary), 1,
       5, "the size 123456789 stands outside columns 14-21; the analysers read 23456789"},
      {"a size past column 21",
       disk("ONE", {"README   TXT     123456  05-06-90  07:08a"}, kSummary), 1, 5,
       "the size 123456 stands outside columns 14-21; the analysers read 1234"},
      {"free bytes past column 40",
       disk("ONE", {kEntry}, "        1 File(s)                123456789012345 bytes free"), 1, 6,
       "the free bytes 123456789012345 stand outside columns 14-40 of the summary line; KATUVC "
       "reads 1234567890123, KATUVB 123456789012345"},
      {"a byte 26 between two listings",
       disk("ONE", {kEntry}, kSummary) + "\x1a" + disk("TWO", {kEntry}, kSummary), 0, 7,
       "a byte 26 (end of file) before the end: the analysers stop reading there, and the "
       "138 bytes after it are not read"},
      {"a line of 256 characters", disk("ONE", {kEntry + std::string(256 - 39, 'x')}, kSummary), 1,
       5, "the line has 256 characters"},
      {"LF lines after CR LF lines",
       disk("ONE", {kEntry}, kSummary) + disk("TWO", {kEntry}, kSummary, "\n"), 2, 7,
       "mixed line ends: 6 lines end in LF alone"},
      {"a leading quote", disk("ONE", {"\"EADME   TXT        6  05-06-90  07:08a"}, kSummary), 1, 5,
       "the line starts with a double quote"},
  };
  for (const CheckCase& c : cases) {
    std::vector<katuva::CheckFinding> found = katuva::checkListing(c.listing);
    auto it = std::find_if(found.begin(), found.end(), [&](const katuva::CheckFinding& f) {
      return f.what.rfind(c.start, 0) == 0;
    });
    ASSERT_NE(it, found.end()) << c.fault << ": " << (found.empty() ? "" : found[0].what);
    EXPECT_EQ(it->disk, c.disk) << c.fault;
    EXPECT_EQ(it->line, c.line) << c.fault;
  }
  EXPECT_TRUE(katuva::checkListing(twoDisks).empty());
}

TEST(Check, AFreeFigureOfAHundredAndTwentyDigits) {
  // Found by fuzzing: the figures were once held in floating point and overflowed its range.
  std::string digits(120, '1');
  std::vector<katuva::CheckFinding> found =
      katuva::checkListing(disk("ONE", {}, "        1 File(s) " + digits + " bytes free"));
  ASSERT_EQ(found.size(), 1u);
  // "001 File(s) " fills columns 1-12, so columns 14-40 hold 27 of the digits; the last 27
  // characters of the line are 16 digits and " bytes free".
  EXPECT_EQ(found[0].what, "the free bytes " + digits +
                               " stand outside columns 14-40 of the summary line; KATUVC reads " +
                               std::string(27, '1') + ", KATUVB " + std::string(16, '1'));
}

TEST(Check, CleanListingsPass) {
  const std::string listings[] = {
      "",
      disk("ONE", {kEntry}, kSummary) + disk("TWO", {}, kSummary),
      disk("ONE", entries(511), kSummary),  // the most a disk holds
      disk("ONE", {kEntry}, kSummary, "\n") + disk("TWO", {}, kSummary, "\n"),  // LF alone
      disk("ONE", {kEntry}, kSummary) + "\x1a",  // the end-of-file byte
      disk("ONE", {"README   TXT 99999999  05-06-90  07:08a"}, kSummary),
  };
  for (const std::string& listing : listings) {
    std::vector<katuva::CheckFinding> found = katuva::checkListing(listing);
    EXPECT_TRUE(found.empty()) << listing << (found.empty() ? "" : found[0].what);
  }
  std::vector<std::string> labels;
  katuva::checkListing(disk("ONE", {}, kSummary) + disk("", {}, kSummary), &labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"ONE", ""}));
}

TEST(Check, KatuvaListingsPassAndTheCommandReports) {
  TempDir tmp;
  fs::path many = tmp.path / "many";
  fs::create_directory(many);
  for (int i = 0; i < 600; ++i) writeSizedFile(many / ("file" + std::to_string(i)), 1);
  fs::create_directory(tmp.path / "few");
  writeSizedFile(tmp.path / "few" / "big.bin", 99999999);
  fs::path out = tmp.path / "LIST.TEM";
  ASSERT_EQ(runKatuva({"-o", out.string(), many.string(), (tmp.path / "few").string()}).status, 0);
  Result clean = runKatuva({"--check", out.string()});
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_EQ(clean.out, out.string() + ": 3 disks, read right by the analysers\n");
  std::ofstream(out, std::ios::app | std::ios::binary) << disk("BAD\x1b[2J", {kEntry}, "");
  Result bad = runKatuva({"--check", out.string()});
  EXPECT_EQ(bad.status, 1);
  std::size_t volumeLine = 3 * 5 + 601 + 2;  // three disks of five lines and 601 entries
  EXPECT_EQ(bad.out, out.string() + ": line " + std::to_string(volumeLine) +
                         ", disk 4 (BAD\\x1b[2J): no summary line before the end of the file: "
                         "the analysers count its files with no disk\n");
  EXPECT_EQ(runKatuva({"--check", (tmp.path / "missing").string()}).status, 1);
  EXPECT_EQ(runKatuva({"--check"}).status, 2);
}

// NUL bytes count for nothing, however long their run and wherever it stands (inside a line, at
// its start, across the 256 KiB the command reads at a time): the findings are those of the
// listing without them. A run between a CR and its LF parts them, so the LF counts as one alone.
TEST(Check, RunsOfNulBytesCountForNothingButPartACrFromItsLf) {
  const std::string twoBad = disk("ONE", {kEntry + std::string(256 - 39, 'x')}, kSummary) +
                             disk("TWO", {"\"EADME   TXT        6  05-06-90  07:08a"}, "");
  auto findings = [](const std::string& listing) {
    std::vector<std::string> out;
    for (const katuva::CheckFinding& f : katuva::checkListing(listing)) {
      out.push_back(std::to_string(f.disk) + ":" + std::to_string(f.line) + " " + f.what);
    }
    return out;
  };
  const std::vector<std::string> want = findings(twoBad);
  ASSERT_EQ(want.size(), 3u);
  for (std::size_t run : {1, 7, 9, 513, 1500}) {
    for (std::size_t at :
         {std::size_t{0}, twoBad.find("README"), twoBad.find("xxx") + 5, twoBad.size()}) {
      std::string listing = twoBad;
      listing.insert(at, std::string(run, '\0'));
      EXPECT_EQ(findings(listing), want) << run << " NUL bytes at " << at;
    }
  }
  std::string parted = twoBad;
  parted.insert(twoBad.find("\r\n") + 1, std::string(3, '\0'));
  const std::vector<std::string> got = findings(parted);
  EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const std::string& f) {
    return f.rfind("1:2 mixed line ends: 1 line ends in LF alone", 0) == 0;
  })) << ::testing::PrintToString(got);

  TempDir tmp;
  const fs::path file = tmp.path / "LIST.TEM";
  std::ofstream(file, std::ios::binary) << twoBad;
  const Result a = runKatuva({"--check", file.string()});
  std::string spread = twoBad;
  spread.insert(twoBad.find("README") + 3, std::string(600 * 1024, '\0'));
  std::ofstream(file, std::ios::binary) << spread;
  const Result b = runKatuva({"--check", file.string()});
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(b.status, a.status);
  EXPECT_EQ(b.out, a.out);
}

// A file is read 256 KiB at a time, a line or an item a run at a time: wherever that edge falls
// (inside a long line, between a CR and its LF, at a comma, a quote or a NUL run), the file's
// findings are those of the same bytes read in one piece.
TEST(Check, TheEdgeBetweenTwoReadsChangesNoFinding) {
  constexpr std::size_t kRead = 256 * 1024;
  const std::string tail =
      disk("TWO",
           {kEntry + std::string(300, 'y'), "README   TXT  1,234,567  05-06-90  07:08a",
            std::string(5, '\0') + kEntry, "\"EADME   TXT        6  05-06-90  07:08a"},
           kSummary) +
      "\n" + disk("THREE", {kEntry}, "");
  const std::string head = disk("ONE", entries((kRead - 1200) / (kEntry.size() + 2)), kSummary);
  ASSERT_LT(head.size() + 2 + tail.size(), kRead);
  TempDir tmp;
  const fs::path file = tmp.path / "LIST.TEM";
  // the edge `edge` bytes into the tail: just before, at and after each of its stop bytes and
  // every 50th byte
  std::set<std::size_t> edges;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (i % 50 != 0 && std::string_view("\r\n,\"\0", 5).find(tail[i]) == std::string_view::npos)
      continue;
    for (std::size_t e : {i - 1, i, i + 1}) {
      if (e < tail.size()) edges.insert(e);
    }
  }
  for (const std::size_t edge : edges) {
    const std::string listing =
        std::string(kRead - head.size() - 2 - edge, ' ') + "\r\n" + head + tail;
    std::vector<std::string> want;
    for (const katuva::CheckFinding& f : katuva::checkListing(listing)) {
      want.push_back("line " + std::to_string(f.line) + ": " + f.what);
    }
    ASSERT_GE(want.size(), 7u);
    std::ofstream(file, std::ios::binary) << listing;
    std::ostringstream out;
    std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
    katuva::checkFiles({file.string()});
    std::cout.rdbuf(saved);
    // "FILE: line N, disk D (LABEL): WHAT" or "FILE: line N: WHAT"
    std::vector<std::string> got;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find(": line ") + 2;
      const std::size_t number = line.find_first_not_of("0123456789", at + 5);
      got.push_back(line.substr(at, number - at) + line.substr(line.find(": ", number)));
    }
    std::sort(got.begin(), got.end());  // the command gives those about the whole file last
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got, want) << "the edge " << edge << " bytes into the tail";
  }
}

// `count` disks named D1, D2, ... of `entries` entry lines each.
std::string disks(int count, int entries) {
  std::string text;
  for (int d = 1; d <= count; ++d)
    text += disk("D" + std::to_string(d), ::entries(entries), kSummary);
  return text;
}

TEST(Check, WhereEachAnalyserStopsIsNamed) {
  // 500 disks of 12 entries: 14 records and 17 lines each. KATUVB holds 999 records: 71 disks
  // take 994, disk 72 its header and 4 entries, and the 5th entry (line 71 x 17 + 4 + 5) is
  // where it stops; KATUVC holds 3299: 235 disks take 3290, disk 236 its header and 8 entries.
  std::vector<katuva::CheckFinding> found = katuva::checkListing(disks(500, 12));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].disk, 72);
  EXPECT_EQ(found[0].label, "D72");
  EXPECT_EQ(found[0].line, 1216u);
  EXPECT_EQ(found[0].what,
            "KATUVB stops in this disk: it holds at most 999 records; this line, the rest of the "
            "disk and every disk after it are not read");
  EXPECT_EQ(found[1].disk, 236);
  EXPECT_EQ(found[1].line, 4008u);
  EXPECT_EQ(found[1].what.rfind("KATUVC stops in this disk: it holds at most 3299 records", 0), 0u);
  // 27 disks of 35 entries are 999 records exactly: KATUVB reads them all, and stops before a
  // 28th (40 lines a disk: its volume line is line 27 x 40 + 2).
  EXPECT_TRUE(katuva::checkListing(disks(27, 35)).empty());
  found = katuva::checkListing(disks(28, 35));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].disk, 28);
  EXPECT_EQ(found[0].line, 1082u);
  EXPECT_EQ(found[0].what,
            "KATUVB stops before this disk: it holds at most 999 records; this disk and every "
            "disk after it are not read");
}

TEST(Check, EveryFileIsCheckedAndOneThatCannotBeReadIsNamed) {
  TempDir tmp;
  const std::string good = (tmp.path / "GOOD.TEM").string();
  std::ofstream(good, std::ios::binary) << disk("ONE", {kEntry}, kSummary);
  const std::string missing = (tmp.path / "nosuch.tem").string();
  Result result = runKatuva({"--check", missing, good, tmp.path.string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, good + ": 1 disk, read right by the analysers\n");
  EXPECT_EQ(result.err, "katuva: " + missing + ": cannot be read (No such file or directory)\n" +
                            "katuva: " + tmp.path.string() + ": not a regular file\n");
}

}  // namespace
