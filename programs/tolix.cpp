// TOLIX: the cross-referencer of BASIC programs saved as text.
#include "xref/tolix.h"

#include "console/terminal.h"

int main(int argc, char** argv) {
  return console::terminalMain(
      argc, argv, {"tolix", "cross-reference the words of a BASIC program"}, xref::runTolix);
}
