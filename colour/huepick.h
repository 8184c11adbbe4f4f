// HUEPICK, the colour chooser.
#pragma once

#include "console/console.h"

namespace colour {

// The colours of one screen, of the 16-colour palette.
struct ScreenColours {
  int fg = 0;      // foreground 0-15
  int bg = 0;      // background 0-15
  int border = 0;  // border 0-15
};

// One colour pick: F and B drawn until 1 <= |F - B| <= 7 (F 0-15, B 0-13).
ScreenColours pickColours(console::Console& con, int border);

// The whole program: screens until Y or y, then the screen cleared in the accepted colours.
void runHuepick(console::Console& con);

}  // namespace colour
