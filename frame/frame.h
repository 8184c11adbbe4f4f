// The program frame shared by KATUVC, KATUVB and TOLIX: the introduction screen with its help
// text and colour scheme, and the halt menus.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"

namespace frame {

// Prints text at row, column of the screen and ends the line.
inline void printAt(console::Console& con, int row, int col, std::string_view text) {
  con.locate(row, col);
  con.scr().print(text).nl();
}

enum class Program { Katuvc, Katuvb, Tolix };

// The colour scheme the introduction chooses, kept for the whole run.
struct ColourScheme {
  int text = 15;       // text colour, always 15
  int background = 0;  // text background, always 0
  int shade = 0;       // screen shade, drawn at random 0-7
};

// The 30 help lines of a program, each 58 characters.
const std::array<std::string, 30>& helpText(Program program);

// Shows the paged introduction: seeds the random generator from the clock seconds, draws the
// colour scheme, pages the help text with slow-down on keys, and ends at the closing prompt
// (in TOLIX also at Shift+F1). Leaves colours (15, 0) with the border at the screen shade.
ColourScheme showIntroduction(console::Console& con, Program program);

// What the answer at a halt menu asks for. GoNext and GoBack are the analysers' G and R
// (TOLIX's G, the sort section, is its GoNext); Stop is any answer the menu does not know.
enum class HaltOutcome { Continue, Stop, PrinterOn, PrinterOff, GoNext, GoBack };

// The analysers' halt menu: PO, P, C, G and R; anything else is Stop. Leaves colours (15, 0)
// and the cursor at row 18, column 1.
HaltOutcome haltMenu(console::Console& con);

// TOLIX's halt menu: C is Continue, G is GoNext, anything else is Stop. Leaves colours and
// cursor as haltMenu does.
HaltOutcome tolixHaltMenu(console::Console& con);

// Polls the keyboard once; when a key is waiting (it is consumed) opens menu and returns its
// outcome, otherwise Continue.
inline HaltOutcome pollHalt(console::Console& con, HaltOutcome (*menu)(console::Console&)) {
  if (con.inkey().empty()) return HaltOutcome::Continue;
  return menu(con);
}

// Ends the program as a stop answer asks: all files closed, no message (throws
// console::ProgramEnd{0}).
[[noreturn]] void stopProgram(console::Console& con);

}  // namespace frame
