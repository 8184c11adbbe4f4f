// HUEPICK: picks the screen colours and leaves them set.
#include "colour/huepick.h"

#include "console/terminal.h"

int main(int argc, char** argv) {
  return console::terminalMain(argc, argv, {"huepick", "pick screen colours", true, false},
                               colour::runHuepick);
}
