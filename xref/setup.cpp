// TOLIX start-up: the waiting-key halt menu, the printer width, the scanning constants and
// their dialogue, the file dialogue and the header of the report.
#include <string>

#include "console/format.h"
#include "frame/frame.h"
#include "xref/tokenized.h"
#include "xref/tolix.h"

namespace xref {

namespace {

constexpr int kPrinterWidth = 135;   // line width of "LPT1:" for the report
constexpr int kListHeadingRow = 10;  // heading row of the three lists; row i is 10 + i
constexpr int kBlankedWidth = 70;    // blanks that clear a list row
const char* const kValueHint = " <= Return or input new value  ";
const char* const kListLabel = "## ";

// Columns of one row of the omitted-character list.
constexpr int kOmittedHintCol = 30;
constexpr int kOmittedAnswerCol = 26;
constexpr int kOmittedEchoCol = 61;

// Columns of one row of the two pair lists (ranges and mark pairs).
constexpr int kPairHintCol = 34;
constexpr int kPairFirstCol = 13;
constexpr int kPairSecondCol = 28;
constexpr int kPairEchoCol = 65;

// The labels of a pair list: the heading (empty: row 10 is kept), before the first value and
// before the second.
struct PairLabels {
  const char* heading;
  const char* first;
  const char* second;
};

const PairLabels kRangeLabels{"", "Value > ", " & Value < "};
const PairLabels kMarkLabels{
    "These values mark a string with the 2nd (ASCII val.=chr.)if the 1st is found",
    "Value = ", " mark with "};

// Reads one answer at the cursor with prompt: Return alone keeps value, any other answer
// replaces it by its numeric reading. Returns true when the value was replaced.
bool askValue(console::Console& con, std::string_view prompt, float& value) {
  const std::string answer = con.input(prompt);
  if (answer.empty()) return false;
  value = console::numberFromText(answer);
  return true;
}

// The same at (row, col) with an empty prompt.
bool askValueAt(console::Console& con, int row, int col, float& value) {
  con.locate(row, col);
  return askValue(con, "", value);
}

// Shows "New Char. = " and the character of value at (row, col); a value that is no character
// code ends the run with "Illegal function call".
void echoCharacter(console::Console& con, int row, int col, float value) {
  con.locate(row, col);
  con.scr().print("New Char. = ");
  con.scr().print(xref::characterOf(value));
}

// Shows a limit with its label and asks for a new value on the next row.
void askLimit(console::Console& con, const char* label, float& limit) {
  con.scr().print(label).print(limit).nl();
  askValue(con, "Return or input new value     : ", limit);
}

// Blanks rows 11-20 of the lists.
void blankListRows(console::Console& con) {
  for (int i = 1; i <= kConstantRows; ++i) {
    con.locate(kListHeadingRow + i, 1);
    con.scr().print(std::string(kBlankedWidth, ' ')).nl();
  }
}

// Row i of the omitted characters: shows the value and its character, asks for a new value.
// Returns false when the list ends here (Return on a value of 0).
bool omittedRow(console::Console& con, int i, float& value) {
  const int row = kListHeadingRow + i;
  con.locate(row, 1);
  con.scr().printUsing(kListLabel, {static_cast<double>(i)});
  con.scr().print("Char. = ").print(characterOf(value)).print("    Value = ").print(value);
  con.locate(row, kOmittedHintCol);
  con.scr().print(kValueHint);
  const bool changed = askValueAt(con, row, kOmittedAnswerCol, value);
  if (changed) echoCharacter(con, row, kOmittedEchoCol, value);
  return changed || value != 0;
}

// Row i of a pair list: shows both values, asks for each in turn. Returns false when the list
// ends here (Return twice on a pair of zeros).
bool pairRow(console::Console& con, int i, const PairLabels& labels, ValuePair& pair) {
  const int row = kListHeadingRow + i;
  con.locate(row, 1);
  con.scr().printUsing(kListLabel, {static_cast<double>(i)});
  con.scr().print(labels.first).print(pair.first).print(labels.second).print(pair.second);
  con.locate(row, kPairHintCol);
  con.scr().print(kValueHint);
  const bool firstChanged = askValueAt(con, row, kPairFirstCol, pair.first);
  if (firstChanged) echoCharacter(con, row, kPairEchoCol, pair.first);
  const bool secondChanged = askValueAt(con, row, kPairSecondCol, pair.second);
  if (secondChanged) echoCharacter(con, row, kPairEchoCol, pair.second);
  return firstChanged || secondChanged || pair.first != 0 || pair.second != 0;
}

// The whole list of pairs under its heading, after blanking the rows of the list before.
void askPairList(console::Console& con, const PairLabels& labels,
                 std::array<ValuePair, kConstantRows>& pairs) {
  blankListRows(con);
  if (*labels.heading) {
    con.locate(kListHeadingRow, 1);
    con.scr().print(labels.heading).nl();
  }
  for (int i = 1; i <= kConstantRows; ++i) {
    if (!pairRow(con, i, labels, pairs[i - 1])) break;
  }
}

// Asks for the output name until it is not the input file (nor the printer when the printer
// appends to the input file); Return alone takes the default.
std::string askOutputName(console::Console& con, const std::string& inputName,
                          const std::string& defaultName) {
  for (;;) {
    const std::string answer = con.input("RETURN OR NEW NAME ");
    const std::string name = answer.empty() ? defaultName : answer;
    const bool printerIsInput = console::isPrinterName(name) && con.isPrinterFile(inputName);
    if (!con.sameFile(inputName, name) && !printerIsInput) return name;
    con.scr().print("THAT IS THE INPUT FILE - GIVE ANOTHER OUTPUT NAME").nl();
  }
}

// Length of the folder part of a typed name: up to and including its last "/" or "\", or the
// colon of a drive letter ("B:"); 0 for a name without one.
size_t folderPartLength(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) return slash + 1;
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive ? 2 : 0;
}

// A source saved by the BASIC in its tokenized or protected form is read as the text its LIST
// shows, through the same line reading as a program saved as text; one that does not decode
// is refused before the report is opened. Any other source is read as it stands.
void readSavedForm(console::Console& con, const std::string& inputName) {
  console::FileTable& files = con.files();
  const int first = files.peekByte(kSourceFile);
  if (first != kTokenizedMark && first != kProtectedMark) return;
  const Listing listing = listSavedProgram(files.takeBytes(kSourceFile, kMaxSavedFile + 1));
  if (!listing.refusal.empty()) {
    throw console::Failure("not a BASIC program: " + listing.refusal, inputName);
  }
  std::string text;
  for (const std::string& line : listing.lines) text += line + "\r\n";
  files.readFromText(kSourceFile, std::move(text));
}

}  // namespace

std::string defaultOutputName(std::string_view inputName) {
  const size_t folder = folderPartLength(inputName);
  const size_t dot = inputName.find('.', folder);
  if (dot == std::string_view::npos) return "XRF";
  return std::string(inputName.substr(0, dot + 1)) + "XRF";
}

void changeConstants(console::Console& con, ScanConstants& k) {
  const std::string stars(37, '*');
  con.scr().print(stars).nl();
  con.scr().print("***   NOTE All data is in ASCII   ***").nl();
  con.scr().print(stars).nl();
  askLimit(con, "The lower limit on characters :", k.lowerLimit);
  askLimit(con, "The uper  limit on characters :", k.upperLimit);
  con.locate(kListHeadingRow, 1);
  con.scr().print("The following are omitted     ").nl();
  for (int i = 1; i <= kConstantRows; ++i) {
    if (!omittedRow(con, i, k.omitted[i - 1])) break;
  }
  askPairList(con, kRangeLabels, k.ranges);
  askPairList(con, kMarkLabels, k.marks);
}

void openFiles(console::Console& con, RunState& run) {
  run.inputName = con.input("INPUT FILE NAME   :");
  con.open(kSourceFile, run.inputName, console::FileMode::Input);
  readSavedForm(con, run.inputName);
  const std::string defaultName = defaultOutputName(run.inputName);
  con.scr().print("OUTPUT FILE NAME  :").print(defaultName).nl();
  run.outputName = askOutputName(con, run.inputName, defaultName);
  con.open(kReportFile, run.outputName, console::FileMode::Replace);  // whole or not at all
  run.reportOpen = true;
}

void writeHeader(console::Console& con, const RunState& run) {
  console::Channel& out = con.file(kReportFile);
  out.print("XREF for ").print(run.inputName).nl();
  out.print("Date     ").print(con.dateString()).nl();
  out.print("Time     ").print(con.timeString()).nl();
  out.print("         ").nl();
  out.print("Num.   String      <--------------------------- Line # ----------------------->").nl();
  out.print("____  _______      ____________________________________________________________").nl();
}

bool startUp(console::Console& con, RunState& run) {
  if (tolixHalt(con, HaltOpen::OnKey) == frame::HaltOutcome::GoNext) return false;
  con.setDeviceWidth("LPT1:", kPrinterWidth);
  con.cls();
  run.constants = ScanConstants{};
  if (con.input("Change constants (Y/N)", true) == "Y") changeConstants(con, run.constants);
  con.cls();
  openFiles(con, run);
  writeHeader(con, run);
  return true;
}

}  // namespace xref
