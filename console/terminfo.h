// What the terminfo database says of the terminal named by TERM.
#pragma once

namespace console {

struct TermInfo {
  bool lookedUp = false;    // terminfo support is built in and TERM was looked up
  bool known = false;       // TERM has a terminfo entry
  bool addressable = true;  // it can move the cursor (cursor_address)
  int colours = 16;         // colours it shows (max_colors; 0 or less: none)
};

// Looks TERM up for the terminal on fd (setupterm). Without terminfo support built in, or
// without an entry, known stays false and the rest is the xterm-compatible default.
TermInfo readTermInfo(int fd);

}  // namespace console
