// Start-up and the option dialogue of the analyser: the introduction, the run constants, the
// file names, printer and page length, the four step questions, and the opening of the files.
#include <string>
#include <string_view>

#include "catalog/run.h"
#include "console/format.h"

namespace catalog {

namespace {

constexpr std::string_view kDefaultInput = "LIST.TEM";
constexpr std::string_view kDefaultWork = "C:RAMLIST.TEM";

constexpr std::string_view kPrinterQuestion =
    "Do you want to list output on line printer     (Y/N) ";
constexpr std::string_view kPageLengthShown =
    "Line print is now set at the following lines per page ";
constexpr std::string_view kPageLengthQuestion =
    "Input new value for lines per page or  RETURN        ";
constexpr std::string_view kCombinationsQuestion =
    "Do you want to check for disk combinations     (Y/N) ";
constexpr std::string_view kDuplicatesQuestion =
    "Do you want to check for duplicate records     (Y/N) ";
constexpr std::string_view kListingQuestion =
    "Do you want to list all records of all disks   (Y/N) ";
constexpr std::string_view kSortQuestion = "Do you want to sort data by records or fields  (Y/N) ";
constexpr std::string_view kSameFileRefusal = "Work file must not be the input file";
constexpr std::string_view kPrinterFileRefusal = "Work file must not be the printer file";
constexpr std::string_view kInUseRefusal = "Work file is in use by another run";

// True when the two DOS names lead to one host file, existing or about to be created.
bool namesSameFile(const console::Console& con, const std::string& a, const std::string& b) {
  const console::HostNames& names = con.options().names;
  return con.sameFile(a, b) || names.hostPath(a) == names.hostPath(b);
}

// KATUVC's file-name questions on the banner of 54-colon rows (rows 1 to 5), in black on light
// grey. A work file name that names the input file or the printer file, or a work file another
// run works in, is refused and asked for again; the work file chosen stays locked for the run.
void askFileNamesWorkFile(RunState& st) {
  console::Console& con = st.con;
  for (int row = 1; row <= 5; ++row) {
    con.locate(row, 1);
    con.scr().print(std::string(54, ':')).nl();
  }
  con.locate(1, 1);
  con.scr().print("Name of input file assumed: ").print(st.settings.inputName).nl();
  std::string answer = con.input("Input new name or Return    ");
  if (!answer.empty()) st.settings.inputName = answer;
  con.scr().print("Name of SORT  file assumed: ").print(st.settings.workName).nl();
  for (;;) {
    answer = con.input("Input name of SORT file     ");
    st.settings.workName = answer.empty() ? std::string(kDefaultWork) : answer;
    if (con.isPrinterFile(st.settings.workName)) {
      con.scr().print(kPrinterFileRefusal).nl();
      continue;
    }
    if (namesSameFile(con, st.settings.workName, st.settings.inputName)) {
      con.scr().print(kSameFileRefusal).nl();
      continue;
    }
    if (con.files().lockFile(st.settings.workName)) return;
    con.scr().print(kInUseRefusal).nl();
  }
}

// KATUVB's file-name question on the banner of four diamond rows (rows 2 to 5 from column 4).
void askFileNamesMemory(RunState& st) {
  console::Console& con = st.con;
  for (int row = 2; row <= 5; ++row) {
    con.locate(row, 4);
    con.scr().print(std::string(46, '\x04')).nl();
  }
  con.locate(3, 9);
  con.scr().print("Name of input file assumed: ").print(st.settings.inputName).nl();
  con.locate(4, 9);
  std::string answer = con.input("Input new name or RETURN    ");
  if (!answer.empty()) st.settings.inputName = answer;
}

// Reads a page length of 1 or more; a Return keeps the current one, anything else that is not
// such a number (0, a negative, letters, an overflow) is refused and the question asked again.
float askPageLength(console::Console& con, float current) {
  for (;;) {
    std::string answer = con.input(kPageLengthQuestion, true);
    if (answer.empty()) return current;
    try {
      float value = console::numberFromText(answer);
      if (value >= 1) return value;
    } catch (const console::Failure&) {
      // a number beyond single precision: refused like any other bad length
    }
  }
}

// The printer question; "Y" shows and may change the page length and turns the printer on.
void askPrinter(RunState& st) {
  console::Console& con = st.con;
  if (!isYes(con.input(kPrinterQuestion, true))) return;
  con.scr().print(kPageLengthShown).print(st.settings.linesPerPage).nl();
  st.settings.linesPerPage = askPageLength(con, st.settings.linesPerPage);
  st.settings.printerOn = true;
}

// The four step questions, each answer kept as typed.
void askSteps(RunState& st) {
  console::Console& con = st.con;
  st.settings.combinationsAnswer = con.input(kCombinationsQuestion, true);
  st.settings.duplicatesAnswer = con.input(kDuplicatesQuestion, true);
  st.settings.listingAnswer = con.input(kListingQuestion, true);
  st.settings.sortAnswer = con.input(kSortQuestion, true);
}

// A printer that appends to the listing would write into what the run reads: the run ends
// before anything is written.
void refusePrinterOnInput(const RunState& st) {
  if (!st.con.isPrinterFile(st.settings.inputName)) return;
  throw console::Failure(
      "Printer file must not be the input file",
      "DOS_LPT1=" + st.con.options().printerTarget + " is the listing " + st.settings.inputName);
}

}  // namespace

void setRunConstants(RunState& st) {
  st.settings.linesPerPage = 60;
  st.settings.shrinkFactor = 0.95f;
  st.settings.printerOn = false;
  initStore(st.store);
}

void programStart(RunState& st) {
  st.scheme = frame::showIntroduction(st.con, edition().program);
  setRunConstants(st);
}

StepEntry restart(RunState& st) {
  console::Console& con = st.con;
  con.closeAll();
  con.cls();
  st.settings.inputName = kDefaultInput;
  st.settings.workName = kDefaultWork;
  con.color(st.scheme.background, st.scheme.text);
  if (edition().dialogue == FileDialogue::InputAndWorkFile) {
    askFileNamesWorkFile(st);
    con.color(st.scheme.text, st.scheme.background);
  } else {
    askFileNamesMemory(st);
    con.color(st.scheme.text, st.scheme.background);
    con.locate(6, 1);
  }
  refusePrinterOnInput(st);
  createStore(con, st.store, st.settings.workName);  // the work file first (KATUVC)
  con.open(1, st.settings.inputName, console::FileMode::Input);
  askPrinter(st);
  askSteps(st);
  return StepEntry::ReadListing;
}

}  // namespace catalog
