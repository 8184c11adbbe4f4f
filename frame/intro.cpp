// The introduction screen: colour scheme drawn from the clock-seeded random generator, the
// framed window, the blinking notice, and the help text paged five lines at a time with a
// pause that grows by 1.52 at every key pressed.
#include <cmath>
#include <string>

#include "console/keys.h"
#include "frame/frame.h"

namespace frame {

namespace {

constexpr float kFirstPause = 150.0f;  // pause count of the first showing, in delay ticks
constexpr float kSlowDown = 1.52f;     // factor applied to the pause count at each key
constexpr int kHelpLines = 30;
constexpr int kLinesPerPage = 5;

// The state of one introduction while it pages the help text.
struct Intro {
  console::Console& con;
  Program program;
  const std::array<std::string, 30>& text;
  float pause = kFirstPause;  // pause count; each wait lasts its whole part in ticks
  int linesShown = 0;         // help lines put on the screen since the text last started
};

// What a key watch ended with.
enum class Watch { Quiet, SlowDown, Quit };

// The number of delay ticks a wait governed by the pause count lasts.
long ticksOf(float pause) {
  return static_cast<long>(std::floor(pause));
}

// Seeds the random generator from the clock seconds, draws the screen shade and the screen
// background, clears the screen in them and leaves colours (15, 0).
ColourScheme chooseColourScheme(console::Console& con) {
  std::string time = con.timeString();
  con.randomize(std::stol(time.substr(time.size() - 2)));
  ColourScheme scheme;
  scheme.shade = static_cast<int>(con.rnd() * 7.99f);
  int screenBackground = static_cast<int>(std::floor(con.rnd() * scheme.shade + 1 + 0.5f));
  con.color(scheme.text, screenBackground, scheme.shade);
  con.cls();
  con.color(scheme.text, scheme.background);
  return scheme;
}

// Draws the 64-column frame of the help window at rows 3-9, columns 5-68.
void drawFrame(console::Console& con) {
  printAt(con, 3, 5, "/" + std::string(62, '=') + "\\");
  for (int row = 4; row <= 8; ++row) printAt(con, row, 5, "|" + std::string(62, ' ') + "|");
  printAt(con, 9, 5, "\\" + std::string(62, '=') + "/");
}

// Draws the blinking notice box at rows 18-20, columns 50-78, and sets the foreground back
// to 15.
void drawNotice(console::Console& con) {
  con.color(23);
  printAt(con, 18, 50, std::string(29, ' '));
  printAt(con, 19, 50, " Hit any key to SLOW message ");
  printAt(con, 20, 50, std::string(29, ' '));
  con.color(15);
}

// Prints the page number and the time of day at row 1, column 46.
void showPageHeader(Intro& intro) {
  intro.con.locate(1, 46);
  intro.con.scr().print("Page:").print(intro.linesShown / kLinesPerPage + 1);
  intro.con.scr().print(" Time: ").print(intro.con.timeString()).nl();
}

// Puts the next five help lines into the window at rows 4-8, column 8.
void showPageLines(Intro& intro) {
  for (int i = 0; i < kLinesPerPage; ++i) {
    ++intro.linesShown;
    printAt(intro.con, 4 + i, 8, intro.text[intro.linesShown - 1]);
  }
}

// True for TOLIX's key that ends the introduction: Shift+F1, an extended key whose last
// character is its scan code.
bool endsIntroduction(const Intro& intro, const std::string& key) {
  return intro.program == Program::Tolix && key.size() >= 2 &&
         static_cast<unsigned char>(key.back()) == console::scan::kShiftF1;
}

// Watches the keyboard for the pause count's ticks, one poll per tick. A key (with all keys
// typed after it) is discarded and asks for a slow-down; TOLIX's Shift+F1 asks to quit.
Watch watchKeys(Intro& intro) {
  long ticks = ticksOf(intro.pause);
  for (long i = 0; i < ticks; ++i) {
    intro.con.tick();
    std::string key = intro.con.inkey();
    if (key.empty()) continue;
    if (endsIntroduction(intro, key)) return Watch::Quit;
    while (!intro.con.inkey().empty()) {
    }
    return Watch::SlowDown;
  }
  return Watch::Quiet;
}

// Lengthens every wait, starts the text again at page 1 and shows " slow ".
void slowDown(Intro& intro) {
  intro.pause *= kSlowDown;
  intro.linesShown = 0;
  printAt(intro.con, 14, 62, " slow ");
}

// Shows one page: header, pause, five lines, key watch.
Watch showPage(Intro& intro) {
  showPageHeader(intro);
  intro.con.delayTicks(ticksOf(intro.pause));
  showPageLines(intro);
  return watchKeys(intro);
}

}  // namespace

ColourScheme showIntroduction(console::Console& con, Program program) {
  ColourScheme scheme = chooseColourScheme(con);
  drawFrame(con);
  drawNotice(con);
  Intro intro{con, program, helpText(program)};
  while (intro.linesShown < kHelpLines) {
    Watch watch = showPage(intro);
    if (watch == Watch::Quit) return scheme;
    if (watch == Watch::SlowDown) {
      slowDown(intro);
      continue;
    }
    printAt(con, 14, 62, std::string(6, ' '));
  }
  con.locate(16, 5);
  con.input(" Hit Return  to start ", true);
  return scheme;
}

}  // namespace frame
