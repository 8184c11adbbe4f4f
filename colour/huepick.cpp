// HUEPICK, the colour chooser: one screen after another in random colours, each previewing the
// next, until Y or y accepts the colours asked about; those stay set for the command prompt.
#include "colour/huepick.h"

#include <string>

namespace colour {

namespace {

// The run state of HUEPICK.
struct HueRun {
  ScreenColours current;  // the triple the screen is cleared in and the question names
  ScreenColours next;     // the triple of the following screen, shown in the preview box
  long screen = 1;        // screens shown, counting from 1
};

// Seeds the random generator from the clock: the seconds are added up until the sum is
// divisible by 3 (a frozen clock at second 0 gives 0 at once).
void seedFromClock(console::Console& con) {
  long seedSum = 0;
  do {
    std::string time = con.timeString();
    seedSum += std::stol(time.substr(time.size() - 2));
  } while (seedSum % 3 != 0);
  con.randomize(seedSum);
}

// The border after b: one higher, 15 going to 0.
int nextBorder(int b) {
  return b == 15 ? 0 : b + 1;
}

// The triple after the current one: the pair swapped with the next border on odd screens, a
// fresh pick with the same border on even screens.
ScreenColours nextColours(console::Console& con, const HueRun& run) {
  if (run.screen % 2 == 1) return {run.current.bg, run.current.fg, nextBorder(run.current.border)};
  return pickColours(con, run.current.border);
}

// Row 5: the question about the current triple, " (Y/N) " blinking.
void showQuestion(console::Console& con, const ScreenColours& t) {
  con.locate(5, 5);
  con.scr().print("IS COLOR ").print(t.fg).print(t.bg).print(t.border).print(" OK");
  con.color(t.fg + 16);
  con.scr().print(" (Y/N) ");
}

// The preview box at rows 2-10, columns 46-69: blocks in the next border colour around an
// inner panel in the next colours with the date and the next triple's numbers.
void showPreview(console::Console& con, const HueRun& run) {
  con.color(run.next.border, run.current.border);
  for (int row = 2; row <= 10; ++row) {
    con.locate(row, 46);
    con.scr().print(std::string(24, '\xdb'));
  }
  con.color(run.next.fg, run.next.bg);
  for (int row = 3; row <= 9; ++row) {
    con.locate(row, 48);
    con.scr().print(std::string(20, ' '));
  }
  con.locate(8, 48);
  con.scr().print("     Next Screen    ").nl();
  con.locate(4, 50);
  con.scr().print("Date :" + con.dateString());
  con.locate(6, 50);
  con.scr().print("Color:").printUsing(
      " ## ## ##", {float(run.next.fg), float(run.next.bg), float(run.next.border)});
  con.scr().nl();
}

// Shows the time in the preview box until a key comes; the key (two characters for an
// extended key) is the answer.
std::string waitAnswer(console::Console& con) {
  for (;;) {
    con.locate(5, 50);
    con.scr().print("Time :  " + con.timeString()).nl();
    std::string key = con.waitKeyFor(200);
    if (!key.empty()) return key;
  }
}

// Screen k: cleared in the colours in force, the question, the next triple and its preview;
// returns the answer key.
std::string showScreen(console::Console& con, HueRun& run) {
  con.cls();
  showQuestion(con, run.current);
  run.next = nextColours(con, run);
  showPreview(con, run);
  return waitAnswer(con);
}

// Leaves the accepted triple set on a cleared screen, for the command prompt.
void accept(console::Console& con, const ScreenColours& t) {
  con.keepColoursOnExit();
  con.color(t.fg, t.bg, t.border);
  con.cls();
}

}  // namespace

ScreenColours pickColours(console::Console& con, int border) {
  ScreenColours t{0, 0, border};
  do {
    t.fg = static_cast<int>(con.rnd() * 15.9f);
    t.bg = static_cast<int>(con.rnd() * 14.0f);
  } while (t.fg == t.bg || t.fg - t.bg > 7 || t.bg - t.fg > 7);
  return t;
}

void runHuepick(console::Console& con) {
  HueRun run;
  seedFromClock(con);
  run.current = pickColours(con, 1);
  for (;; ++run.screen) {
    std::string answer = showScreen(con, run);
    if (answer == "Y" || answer == "y") {
      accept(con, run.current);
      return;
    }
    const ScreenColours& n = run.next;
    con.color(n.fg, n.bg, n.border);
    run.current = run.next;
  }
}

}  // namespace colour
