// Text from outside (a name, an argument, a variable's value, a tool's output) made safe to
// write on a terminal in a message: every message of the suite that carries such text on
// standard output or standard error passes it through here.
#pragma once

#include <string>
#include <string_view>

namespace host {

// text with control characters (C0, DEL and the C1 controls U+0080-U+009F, a CSI among them)
// and bytes that are not UTF-8 written as \xHH, one per byte, and a backslash as \\, the way
// ls -b shows names; every other character as it is. A hostile name cannot drive the terminal,
// and the escaped form tells every byte apart.
std::string escapedForTerminal(std::string_view text);

}  // namespace host
