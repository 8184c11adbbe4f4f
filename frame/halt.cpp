// The halt menus: the panel drawn over the middle of the screen when a key interrupts a long
// phase, the answers of the analysers' menu with their step table, and TOLIX's menu.
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace frame {

namespace {

// One panel line of a menu: its row and its 54 characters, drawn at column 20.
struct PanelLine {
  int row;
  const char* text;
};

const std::string kPanelBlank(54, ' ');

const std::vector<PanelLine> kAnalyserPanel = {
    {10, " ENTER:                                               "},
    {11, " G = next step      R = last step       C = continue  "},
    {12, " P = printer on     PO = printer off                  "},
    {13, "                                                      "},
    {14, " Hit any other key = stop                             "},
    {15, "                                                      "},
    {16, "                                                      "},
};

// Row 11 is left out so that its asterisks stay.
const std::vector<PanelLine> kTolixPanel = {
    {10, " ENTER:                                               "},
    {12, " C = Continue                                         "},
    {13, " G = Go to SORT data section                          "},
    {14, " Hit any other key = stop                             "},
    {15, "                                                      "},
    {16, "                                                      "},
};

// Where G and R lead from each step number: {G, R}, indexed by step number - 1.
struct StepTargets {
  StepEntry next;
  StepEntry last;
};
const StepTargets kStepTable[5] = {
    {StepEntry::AllRecordsListing, StepEntry::ReadListing},    // 1: duplicate check
    {StepEntry::SortEntry, StepEntry::DiskSummary},            // 2: all-records listing
    {StepEntry::SortedListing, StepEntry::AllRecordsListing},  // 3: the sorts
    {StepEntry::EndOfRun, StepEntry::SortEntry},               // 4: sorted listing
    {StepEntry::DiskSummary, StepEntry::Restart},              // 5: reader and combinations
};

// The step table row of a step number; a number outside 1-5 is a fault of the caller.
const StepTargets& targetsOf(int stepNumber) {
  if (stepNumber < 1 || stepNumber > 5) throw std::out_of_range("step number outside 1-5");
  return kStepTable[stepNumber - 1];
}

// Prints text at row, column and ends the line.
void printAt(dos::Console& con, int row, int col, const std::string& text) {
  con.locate(row, col);
  con.scr().print(text).nl();
}

// Draws the menu with the given panel lines, asks for the answer at row 16 and leaves the
// cursor at row 18, column 1 in colours (15, 0). Returns the answer.
std::string askHalt(dos::Console& con, const std::vector<PanelLine>& panel) {
  con.color(1, 6);
  for (int i = 1; i <= 13; ++i) printAt(con, i + 4, 18, std::string(58, '*'));
  con.color(15, 0);
  printAt(con, 6, 34, " " + std::string(24, '=') + " ");
  printAt(con, 7, 34, " ||        HALT        || ");
  printAt(con, 8, 34, " " + std::string(24, '=') + " ");
  for (const PanelLine& line : panel) printAt(con, line.row, 20, line.text);
  con.locate(16, 20);
  std::string answer = con.input(" Input  ", true);
  con.locate(18, 1);
  return answer;
}

// Ends the program as the user asked: all files closed, no message.
[[noreturn]] void stopProgram(dos::Console& con) {
  con.closeAll();
  throw dos::ProgramEnd{0};
}

}  // namespace

StepEntry nextStepEntry(int stepNumber) {
  return targetsOf(stepNumber).next;
}

StepEntry lastStepEntry(int stepNumber) {
  return targetsOf(stepNumber).last;
}

void haltMenu(dos::Console& con, int stepNumber, int& printerFlag) {
  std::string answer = askHalt(con, kAnalyserPanel);
  if (answer == "PO") {
    printerFlag = 0;
  } else if (answer == "P") {
    printerFlag = 1;
  } else if (answer == "C") {
    // the phase resumes where it polled
  } else if (answer == "G") {
    throw GoToStep{nextStepEntry(stepNumber)};
  } else if (answer == "R") {
    throw GoToStep{lastStepEntry(stepNumber)};
  } else {
    stopProgram(con);
  }
}

void pollHalt(dos::Console& con, int stepNumber, int& printerFlag) {
  if (!con.inkey().empty()) haltMenu(con, stepNumber, printerFlag);
}

TolixOutcome tolixHaltMenu(dos::Console& con) {
  std::string answer = askHalt(con, kTolixPanel);
  if (answer == "C") return TolixOutcome::Continue;
  if (answer == "G") return TolixOutcome::GoToSort;
  stopProgram(con);
}

}  // namespace frame
