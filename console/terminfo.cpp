// The terminfo look-up, kept apart: <term.h> defines macros with common names.
#include "console/terminfo.h"

#include <cstdlib>
#include <cstring>

#ifdef HAVE_TERMINFO
#include <curses.h>
#include <term.h>
#endif

namespace console {

TermInfo readTermInfo(int fd) {
  TermInfo info;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) {
    info.addressable = false;
    info.colours = 0;
  }
#ifdef HAVE_TERMINFO
  int err = 0;
  if (term == nullptr || *term == '\0') return info;
  info.lookedUp = true;
  if (setupterm(nullptr, fd, &err) != OK) return info;
  info.known = true;
  const char* cup = tigetstr(const_cast<char*>("cup"));
  info.addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  info.colours = tigetnum(const_cast<char*>("colors"));
  del_curterm(cur_term);
#else
  (void)fd;
#endif
  return info;
}

}  // namespace console
