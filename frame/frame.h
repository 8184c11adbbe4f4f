// The program frame shared by KATUVC, KATUVB and TOLIX: the introduction screen with its help
// text and colour scheme, the halt menus and the step navigation.
#pragma once

#include <array>
#include <string>

#include "console/console.h"

namespace frame {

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
ColourScheme showIntroduction(dos::Console& con, Program program);

// The places where an analyser step begins. DuplicateCheck is the continuation of the disk
// summary (never a menu target).
enum class StepEntry {
  Restart,
  ReadListing,
  DiskSummary,
  DuplicateCheck,
  AllRecordsListing,
  SortEntry,
  SortedListing,
  EndOfRun
};

// Thrown by the halt menu for a go-to-step outcome; the step driver catches it and starts the
// entry from its beginning.
struct GoToStep {
  StepEntry entry;
};

// Where G and R lead from a step number 1-5.
StepEntry nextStepEntry(int stepNumber);
StepEntry lastStepEntry(int stepNumber);

// The analyser's halt menu for stepNumber (1-5). PO, P and C return (printerFlag set to 0 or
// 1 by PO and P); G and R throw GoToStep; any other answer closes all files and throws
// dos::ProgramEnd{0}. Leaves colours (15, 0) and the cursor at row 18, column 1.
void haltMenu(dos::Console& con, int stepNumber, int& printerFlag);

// Polls the keyboard once; when a key is waiting (it is consumed) opens haltMenu.
void pollHalt(dos::Console& con, int stepNumber, int& printerFlag);

// TOLIX's halt menu: C returns Continue, G returns GoToSort, anything else closes all files
// and throws dos::ProgramEnd{0}.
enum class TolixOutcome { Continue, GoToSort };
TolixOutcome tolixHaltMenu(dos::Console& con);

}  // namespace frame
