// Whole analyser runs in-process: every step with the printer on for each of the three sorts,
// compared byte for byte with the printer files worked out for the small catalogue in golden/;
// and the halt menu's G and R from every step number.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/catalog/analysis_support.h"

namespace {

using analysis_test::Analysis;
using analysis_test::fileLine;
using analysis_test::summaryLine;
using catalog::StepEntry;
using Lines = std::vector<std::string>;

const bool kB = catalog::kEdition == catalog::Edition::Katuvb;

std::string golden(const std::string& name) {
  return catalog_test::readBytes(std::string(SOURCE_DIR) + "/tests/catalog/golden/" + name);
}

struct WholeRunCase {
  const char* sort;    // golden file stem of the sorted listing
  Lines fieldAnswers;  // answers to the sort key questions
};

TEST(WholeRun, PrinterOutputOfEveryStepForEachSort) {
  const std::vector<WholeRunCase> cases = {
      {"full", {""}},
      {"field", {"14", "21", ""}},
      {"twofield", {"10", "12", "14", "21"}},
  };
  const std::string edition = kB ? "katuvb" : "katuvc";
  for (const WholeRunCase& c : cases) {
    catalog_test::TempDir dir;
    std::filesystem::copy_file(std::string(SOURCE_DIR) + "/tests/catalog/golden/LIST.TEM",
                               dir.file("LIST.TEM"));
    console::TestConsole tc(dir.path);
    tc.keys->answer("");           // the introduction's closing prompt
    tc.keys->answer("");           // input file LIST.TEM
    if (!kB) tc.keys->answer("");  // work file C:RAMLIST.TEM
    for (const char* a : {"Y", "5", "Y", "Y", "Y", "Y"}) tc.keys->answer(a);
    for (const std::string& a : c.fieldAnswers) tc.keys->answer(a);
    catalog::runAnalyser(*tc.con);
    EXPECT_FALSE(tc.keys->keysLeft()) << c.sort;
    const std::string expected =
        golden(edition + "_analysis.prn") + golden(edition + "_" + c.sort + ".prn");
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(tc.printer, expected) << edition << " " << c.sort;
  }
}

// --- the halt menu's G and R from every step number -------------------------------------------

struct JumpCase {
  int step;
  const char* answer;
  StepEntry expected;
};

// Runs the phase that sets step number `step` on a small catalogue with every step asked
// for, with a key at its first poll answered by `answer`; returns the entry jumped to.
StepEntry jumpFrom(int step, const char* answer) {
  Analysis a;
  a.disk("Disk #  1", {fileLine("A", "COM", "1"), summaryLine("001", "9")});
  a.disk("Disk #  2", {fileLine("A", "COM", "1"), summaryLine("001", "9")});
  a.lookup();
  a.st.settings.combinationsAnswer = "Y";
  a.st.settings.duplicatesAnswer = "Y";
  a.st.settings.listingAnswer = "Y";
  a.st.settings.sortAnswer = "Y";
  for (int p = 1; p <= 6; ++p) a.st.store.sortIndex[p] = static_cast<int16_t>(p);
  a.keys().pressAtPoll(1, "x");
  a.keys().answer(answer);
  const std::map<int, std::function<StepEntry(catalog::RunState&)>> phases = {
      {catalog::kHaltDuplicateCheck, catalog::duplicateCheck},
      {catalog::kHaltAllRecordsListing, catalog::allRecordsListing},
      {catalog::kHaltSorts, catalog::sortEntry},
      {catalog::kHaltSortedListing, catalog::sortedListing},
      {catalog::kHaltReadAndCombine, catalog::diskSummary}};
  try {
    phases.at(step)(a.st);
  } catch (const catalog::GoToStep& jump) {
    EXPECT_EQ(a.st.stepNumber, step);
    return jump.entry;
  }
  ADD_FAILURE() << "no jump from step " << step;
  return StepEntry::EndOfRun;
}

TEST(HaltMenu, GAndRFromEveryStep) {
  const std::vector<JumpCase> cases = {
      {catalog::kHaltDuplicateCheck, "G", StepEntry::AllRecordsListing},
      {catalog::kHaltDuplicateCheck, "R", StepEntry::ReadListing},
      {catalog::kHaltAllRecordsListing, "G", StepEntry::SortEntry},
      {catalog::kHaltAllRecordsListing, "R", StepEntry::DiskSummary},
      {catalog::kHaltSorts, "G", StepEntry::SortedListing},
      {catalog::kHaltSorts, "R", StepEntry::AllRecordsListing},
      {catalog::kHaltSortedListing, "G", StepEntry::EndOfRun},
      {catalog::kHaltSortedListing, "R", StepEntry::SortEntry},
      {catalog::kHaltReadAndCombine, "G", StepEntry::DiskSummary},
      {catalog::kHaltReadAndCombine, "R", StepEntry::Restart},
  };
  for (const JumpCase& c : cases) {
    EXPECT_EQ(jumpFrom(c.step, c.answer), c.expected) << "step " << c.step << " " << c.answer;
  }
}

TEST(HaltMenu, RAtTheListingRunsTheSummaryAgainWithTheMarks) {
  // R during the all-records listing: the summary runs again; the marked summary line of disk
  // 2 (-602) still closes its disk, so both rows stand as before.
  Analysis a;
  a.disk("Disk #  1", {fileLine("A", "COM", "100"), summaryLine("001", "9")});
  a.disk("Disk #  2", {fileLine("B", "COM", "200"), summaryLine("001", "9")});
  a.st.settings.duplicatesAnswer = "Y";
  a.st.settings.listingAnswer = "Y";
  a.st.settings.printerOn = true;
  a.keys().pressAtPoll(7, "x");  // 6 polls of the duplicate check, then record 1 of the listing
  a.keys().answer("R");
  catalog::runSteps(a.st, StepEntry::DiskSummary);
  EXPECT_EQ(a.st.store.entryNumber[6], -602);
  const Lines lines = a.printerLines();
  const Lines table = {
      "     Disk     Free     Used  Records", "        1        9      100        1",
      "        2        9      200        1", "____________________________________",
      "Totals          18      300        2", "Averages         9      150        1"};
  ASSERT_GE(lines.size(), 16u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 6), table);
  // The duplicate check again after the second table: its page break, and no line, since the
  // copy is marked already.
  auto second = std::search(lines.begin() + 1, lines.end(), table.begin(), table.end());
  ASSERT_NE(second, lines.end());
  EXPECT_EQ(*(second + 6), "\f");
  EXPECT_EQ(*(second + 7), "\f");
}

}  // namespace
