// The halt menus: the panel drawn over the middle of the screen when a key interrupts a long
// phase, and the answers of the analysers' menu and of TOLIX's menu.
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

// Draws the menu with the given panel lines, asks for the answer at row 16 and leaves the
// cursor at row 18, column 1 in colours (15, 0). Returns the answer.
std::string askHalt(console::Console& con, const std::vector<PanelLine>& panel) {
  static const std::string kStars(58, '*');
  static const std::string kRule = " " + std::string(24, '=') + " ";
  con.color(1, 6);
  for (int i = 1; i <= 13; ++i) printAt(con, i + 4, 18, kStars);
  con.color(15, 0);
  printAt(con, 6, 34, kRule);
  printAt(con, 7, 34, " ||        HALT        || ");
  printAt(con, 8, 34, kRule);
  for (const PanelLine& line : panel) printAt(con, line.row, 20, line.text);
  con.locate(16, 20);
  std::string answer = con.input(" Input  ", true);
  con.locate(18, 1);
  return answer;
}

}  // namespace

HaltOutcome haltMenu(console::Console& con) {
  const std::string answer = askHalt(con, kAnalyserPanel);
  if (answer == "PO") return HaltOutcome::PrinterOff;
  if (answer == "P") return HaltOutcome::PrinterOn;
  if (answer == "C") return HaltOutcome::Continue;
  if (answer == "G") return HaltOutcome::GoNext;
  if (answer == "R") return HaltOutcome::GoBack;
  return HaltOutcome::Stop;
}

HaltOutcome tolixHaltMenu(console::Console& con) {
  const std::string answer = askHalt(con, kTolixPanel);
  if (answer == "C") return HaltOutcome::Continue;
  if (answer == "G") return HaltOutcome::GoNext;
  return HaltOutcome::Stop;
}

void stopProgram(console::Console& con) {
  con.closeAll();
  throw console::ProgramEnd{0};
}

}  // namespace frame
