// The start-up and the option dialogue of both editions: defaults, printer and page length,
// the step answers, restarts, the screen of the dialogue and the refused answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/run.h"
#include "console/test_backend.h"
#include "tests/catalog/options_support.h"

namespace {

using catalog::Edition;
using catalog::kEdition;
using catalog::StepEntry;
using catalog_test::answerDialogue;
using catalog_test::Dialogue;
using catalog_test::row80;
using catalog_test::TestRun;

// KATUVC asks the printer question on the row below its second file-name prompt (row 5, over
// the last colon row); KATUVB moves to row 6 first.
const int kPrinterRow = kEdition == Edition::Katuvc ? 5 : 6;

const std::string kPrinterQ = "Do you want to list output on line printer     (Y/N) ? ";
const std::string kShown = "Line print is now set at the following lines per page ";
const std::string kLengthQ = "Input new value for lines per page or  RETURN        ? ";
const std::string kCombQ = "Do you want to check for disk combinations     (Y/N) ? ";
const std::string kDupQ = "Do you want to check for duplicate records     (Y/N) ? ";
const std::string kListQ = "Do you want to list all records of all disks   (Y/N) ? ";
const std::string kSortQ = "Do you want to sort data by records or fields  (Y/N) ? ";

TEST_F(Dialogue, ReturnKeepsTheDefaultNamesAndOpensTheFiles) {
  answerDialogue(r, "", "", {"N", "N", "N", "N", "N"});
  EXPECT_EQ(run(), StepEntry::ReadListing);
  EXPECT_FALSE(r.keys().keysLeft());
  EXPECT_EQ(r.st.settings.inputName, "LIST.TEM");
  EXPECT_TRUE(r.con().files().isOpen(1));
  EXPECT_FALSE(r.st.settings.printerOn);
  EXPECT_EQ(r.st.settings.linesPerPage, 60);
  bool workFileMade = std::filesystem::exists(r.dir.file("RAMLIST.TEM"));
  if (kEdition == Edition::Katuvc) {
    EXPECT_EQ(r.st.settings.workName, "C:RAMLIST.TEM");
    EXPECT_TRUE(workFileMade);
    EXPECT_TRUE(r.con().files().isOpen(3));
  } else {
    EXPECT_FALSE(workFileMade);
    EXPECT_FALSE(r.con().files().isOpen(3));
  }
}

TEST_F(Dialogue, TypedNamesReplaceTheDefaults) {
  catalog_test::writeListing(r.dir.file("DISKS.TXT"), {""});
  answerDialogue(r, "DISKS.TXT", "C:WORK.TMP", {"N", "N", "N", "N", "N"});
  run();
  EXPECT_EQ(r.st.settings.inputName, "DISKS.TXT");
  if (kEdition == Edition::Katuvc) {
    EXPECT_EQ(r.st.settings.workName, "C:WORK.TMP");
    EXPECT_TRUE(std::filesystem::exists(r.dir.file("WORK.TMP")));
  }
}

TEST_F(Dialogue, StepAnswersAreKeptAsTyped) {
  answerDialogue(r, "", "", {"N", "Y", "y", "YES", ""});
  run();
  EXPECT_EQ(r.st.settings.combinationsAnswer, "Y");
  EXPECT_EQ(r.st.settings.duplicatesAnswer, "y");
  EXPECT_EQ(r.st.settings.listingAnswer, "YES");
  EXPECT_EQ(r.st.settings.sortAnswer, "");
}

// Printer answers: what is typed after the printer question, the printer flag and the page
// length that follow, and whether the page length was shown.
struct PrinterCase {
  std::vector<std::string> answers;  // printer answer, then the page length answer if asked
  int flag;
  float linesPerPage;
  bool asksLength;
};

TEST_F(Dialogue, PrinterAnswers) {
  const PrinterCase cases[] = {
      {{"y"}, 0, 60, false},    {{"N"}, 0, 60, false},      {{"YES"}, 0, 60, false},
      {{"Y", ""}, 1, 60, true}, {{"Y", "66"}, 1, 66, true}, {{"Y", "72 lines"}, 1, 72, true},
  };
  for (const PrinterCase& c : cases) {
    TestRun t;
    t.listing({""});
    std::vector<std::string> rest = c.answers;
    for (const char* a : {"A", "B", "C", "D"}) rest.push_back(a);
    answerDialogue(t, "", "", rest);
    catalog::restart(t.st);
    SCOPED_TRACE(c.answers[0]);
    EXPECT_FALSE(t.keys().keysLeft());
    EXPECT_EQ(t.st.settings.printerOn, c.flag != 0);
    EXPECT_EQ(t.st.settings.linesPerPage, c.linesPerPage);
    EXPECT_EQ(t.st.settings.combinationsAnswer, "A");  // the step questions follow directly
    EXPECT_EQ(t.st.settings.sortAnswer, "D");
    EXPECT_EQ(t.con().rowText(kPrinterRow + 1),
              row80(c.asksLength ? kShown + " 60 " : kCombQ + "A"));
  }
}

TEST_F(Dialogue, RestartResetsTheNamesButKeepsPageLengthAndPrinter) {
  catalog_test::writeListing(r.dir.file("OTHER.TEM"), {""});
  answerDialogue(r, "OTHER.TEM", "C:WORK.TMP", {"Y", "66", "Y", "Y", "Y", "Y"});
  run();
  answerDialogue(r, "", "", {"Y", "", "N", "N", "N", "N"});
  run();
  EXPECT_EQ(r.st.settings.inputName, "LIST.TEM");
  if (kEdition == Edition::Katuvc) {
    EXPECT_EQ(r.st.settings.workName, "C:RAMLIST.TEM");
  }
  EXPECT_EQ(r.st.settings.linesPerPage, 66);
  EXPECT_TRUE(r.st.settings.printerOn);
  EXPECT_EQ(r.st.settings.combinationsAnswer, "N");
  EXPECT_EQ(r.st.settings.sortAnswer, "N");
  // The second dialogue shows the defaults and the page length of the first.
  int nameRow = kEdition == Edition::Katuvc ? 1 : 3;
  EXPECT_NE(r.con().rowText(nameRow).find("Name of input file assumed: LIST.TEM"),
            std::string::npos);
  EXPECT_EQ(r.con().rowText(kPrinterRow + 1), row80(kShown + " 66 "));

  answerDialogue(r, "", "", {"N", "N", "N", "N", "N"});
  run();
  EXPECT_TRUE(r.st.settings.printerOn);  // N leaves the printer as it was
  EXPECT_EQ(r.st.settings.linesPerPage, 66);
}

TEST_F(Dialogue, PageLengthOfLessThanOneIsAskedAgain) {
  answerDialogue(r, "", "", {"Y", "0", "-5", "lines", "0.5", "1E40", "30", "N", "N", "N", "N"});
  run();
  EXPECT_FALSE(r.keys().keysLeft());
  EXPECT_EQ(r.st.settings.linesPerPage, 30);
  EXPECT_TRUE(r.st.settings.printerOn);
  EXPECT_EQ(r.st.settings.combinationsAnswer, "N");
  // Each refusal asks the same question again on the next row.
  for (int row = kPrinterRow + 2; row <= kPrinterRow + 7; ++row) {
    EXPECT_EQ(r.con().rowText(row).substr(0, kLengthQ.size()), kLengthQ) << row;
  }
}

TEST_F(Dialogue, MissingInputFileEndsTheRunAfterTheWorkFileIsCreated) {
  answerDialogue(r, "NOSUCH.TEM", "", {});
  try {
    run();
    FAIL() << "restart returned";
  } catch (const console::Failure& f) {
    EXPECT_STREQ(f.what(), "File not found");
  }
  EXPECT_EQ(std::filesystem::exists(r.dir.file("RAMLIST.TEM")), kEdition == Edition::Katuvc);
}

// The screen of the dialogue, cell by cell for the text and by sample cells for the colours.
TEST_F(Dialogue, ScreenOfTheDialogue) {
  answerDialogue(r, "", "", {"N", "N", "N", "N", "N"});
  run();
  const console::Console& con = r.con();
  std::vector<std::string> rows;
  if (kEdition == Edition::Katuvc) {
    rows = {
        "Name of input file assumed: LIST.TEM" + std::string(18, ':'),
        "Input new name or Return    " + std::string(26, ':'),
        "Name of SORT  file assumed: C:RAMLIST.TEM" + std::string(13, ':'),
        "Input name of SORT file     " + std::string(26, ':'),
    };
  } else {
    const std::string d(46, '\x04');
    rows = {
        "",
        "   " + d,
        "   " + d.substr(0, 5) + "Name of input file assumed: LIST.TEM" + d.substr(0, 5),
        "   " + d.substr(0, 5) + "Input new name or RETURN    " + d.substr(0, 13),
        "   " + d,
    };
  }
  for (const std::string& q : {kPrinterQ, kCombQ, kDupQ, kListQ, kSortQ}) rows.push_back(q + "N");
  for (int row = 1; row <= 25; ++row) {
    std::string want = row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
    EXPECT_EQ(con.rowText(row), row80(want)) << "row " << row;
  }
  // Banner and file-name questions black on light grey, the rest bright white on black.
  int bannerCol = kEdition == Edition::Katuvc ? 1 : 4;
  int bannerEnd = kEdition == Edition::Katuvc ? 54 : 49;
  for (int row = 2; row < kPrinterRow; ++row) {
    for (int col : {bannerCol, 20, bannerEnd}) {
      EXPECT_EQ(con.screen().at(row, col).fg, 0) << row << "," << col;
      EXPECT_EQ(con.screen().at(row, col).bg, 7) << row << "," << col;
    }
  }
  EXPECT_EQ(con.screen().at(2, bannerEnd + 1).bg, 0);
  EXPECT_EQ(con.screen().at(kPrinterRow, 1).fg, 15);
  EXPECT_EQ(con.screen().at(kPrinterRow, 1).bg, 0);
}

// The program start shows the introduction up to its closing prompt, then starts the run
// afresh: printer off and 60 lines per page whatever a run before had.
TEST(ProgramStart, ShowsTheIntroductionThenStartsAfresh) {
  TestRun r;
  r.st.settings.linesPerPage = 1;
  r.st.settings.printerOn = true;
  r.keys().answer("");  // the closing prompt of the introduction
  catalog::programStart(r.st);
  EXPECT_FALSE(r.keys().keysLeft());
  EXPECT_NE(r.con().rowText(16).find("Hit Return  to start"), std::string::npos);
  EXPECT_EQ(r.st.settings.linesPerPage, 60);
  EXPECT_FALSE(r.st.settings.printerOn);
}

}  // namespace
