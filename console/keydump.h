// The key-code dump (DOS_KEYDUMP=1): the bytes each key sends and the key read, for a terminal
// that sends something new.
#pragma once

#include "console/terminal_backend.h"

namespace console {

// Shows the bytes in hex and the keys decoded, until q is pressed twice; returns 0.
int runKeyDump(TerminalBackend& terminal);

}  // namespace console
