// The scan loop of TOLIX: one source line after another is read, split into words, echoed in
// one of three screen slots and recorded in the reference table.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"
#include "xref/tolix.h"

namespace xref {

namespace {

constexpr int kSlots = 3;  // echo slots of five rows, starting on rows 5, 10 and 15
constexpr int kSlotRows = 5;
constexpr int kBlankCells = 240;      // three blank rows of the next slot
constexpr int kUnderlineCells = 160;  // then two rows of underscores
constexpr size_t kKeyField = 10;      // echo field of a key

// Blinking white on black, white on black, black on white.
constexpr int kBlinkWhite = 23;
constexpr int kWhite = 7;
constexpr int kBlack = 0;

// Shows the blinking " HIT ANY KEY TO HALT " on row 19 and leaves black on white in force.
void showHaltNotice(console::Console& con) {
  con.locate(19, 50);
  con.color(kBlinkWhite, kBlack);
  con.scr().print(" HIT ANY KEY TO HALT ");
  con.color(kBlack, kWhite);
}

// The out-of-space report on rows 22-24, then the halt menu. Returns true for "G".
bool outOfSpaceAsksForSort(console::Console& con) {
  con.color(kBlack, kWhite);
  for (int row = 22; row <= 24; ++row) {
    con.locate(row, 38);
    con.scr().print("                  ");  // 18 blanks
  }
  con.locate(22, 40);
  con.color(kBlinkWhite, kBlack);
  con.scr().print(" OUT OF SPACE ").nl();
  return tolixHalt(con, HaltOpen::Now) == frame::HaltOutcome::GoNext;
}

// The running clock at row 1, column 60.
void showClock(console::Console& con) {
  con.locate(1, 60);
  const std::string time = con.timeString();
  char text[16];
  const size_t n = std::min(time.size(), sizeof text - 2);
  text[0] = ' ';
  time.copy(text + 1, n);
  text[n + 1] = ' ';
  con.scr().print(std::string_view(text, n + 2));
}

// Echoes line n in its slot: the line number and the key of every word proper, each in a
// field of 10 characters, printed at once from text (its room kept from line to line).
void echoLine(console::Console& con, long n, double lineNumber,
              const std::vector<std::string>& keys, size_t keyCount, std::string& text) {
  const int slot = static_cast<int>(n % kSlots);
  con.locate(kSlotRows * slot + 5, 1);
  text.clear();
  if (lineNumber >= 1 && lineNumber <= 99999 && lineNumber == std::floor(lineNumber)) {
    // a whole number of one to five digits: right-aligned in its five places, as "#####"
    // shows it, without going through the template
    char digits[8];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<long>(lineNumber)).ptr;
    const auto count = static_cast<size_t>(end - digits);
    text.append(5 - count, ' ').append(digits, count).push_back(' ');
  } else {
    const console::UsingArg number[] = {lineNumber};
    console::appendUsing(text, "##### ", number);
  }
  for (size_t i = 0; i < keyCount; ++i) {
    const size_t cut = std::min(keys[i].size(), kKeyField);
    text.append(keys[i], 0, cut).append(kKeyField - cut, ' ');
  }
  con.scr().print(text);
}

// Blanks the slot of line n + 1 and draws its two rows of underscores.
void prepareNextSlot(console::Console& con, long n) {
  static const std::string kSlotCells =
      std::string(kBlankCells, ' ') + std::string(kUnderlineCells, '_');
  const int slot = static_cast<int>((n + 1) % kSlots);
  con.color(kWhite, kBlack);
  con.locate(kSlotRows * slot + 4, 1);
  con.scr().print(kSlotCells).nl();
  con.color(kBlack, kWhite);
}

// What the scan keeps from line to line: the character classes of the constants and the
// strings of the words and keys, reused.
struct ScanScratch {
  ClassTable table;
  std::vector<std::string> words;
  std::vector<std::string> keys;
  std::string line;  // the line read
  std::string echo;  // the text of its echo
};

// Reads, echoes and records one line. Returns false when the out-of-space halt menu asked for
// the sort.
bool scanLine(console::Console& con, RunState& run, ScanScratch& w) {
  con.readLine(kSourceFile, w.line);
  const std::string& line = w.line;
  ++run.lineCount;
  const size_t wordCount = splitWordsInto(line, w.table, w.words);
  const size_t keyCount = wordCount > 0 ? wordCount - 1 : 0;  // all words but the first
  if (w.keys.size() < keyCount) w.keys.resize(keyCount);
  for (size_t i = 0; i < keyCount; ++i) {
    wordKeyInto(w.words[i + 1], w.keys[i]);
    prefetchReference(run.table, w.keys[i]);  // its slot comes in while the line is shown
  }
  if (run.table.outOfSpace && outOfSpaceAsksForSort(con)) return false;
  if (wordCount > 0) run.lineNumber = lineNumberOf(w.words.front());
  showClock(con);
  echoLine(con, run.lineCount, run.lineNumber.value, w.keys, keyCount, w.echo);
  for (size_t i = 0; i < keyCount; ++i) {
    recordReference(run.table, w.keys[i], run.lineNumber.text);
  }
  prepareNextSlot(con, run.lineCount);
  con.flushSoon();
  return true;
}

}  // namespace

void scanSource(console::Console& con, RunState& run) {
  ScanScratch scratch{classTable(run.constants), {}, {}, {}, {}};
  while (run.lineCount < kMaxLines) {
    showHaltNotice(con);
    if (con.eof(kSourceFile)) return;
    if (tolixHalt(con, HaltOpen::OnKey) == frame::HaltOutcome::GoNext) return;
    if (!scanLine(con, run, scratch)) return;
  }
}

}  // namespace xref
