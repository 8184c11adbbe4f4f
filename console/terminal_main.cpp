// terminalMain, the entry point of every full-screen program: the command line answered, the
// console made on the terminal, the run, the terminal restored and what went wrong told on
// standard error.
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/charset.h"
#include "console/keydump.h"
#include "console/terminal.h"
#include "console/terminal_backend.h"
#include "console/terminfo.h"
#include "host/escape.h"
#include "host/io.h"

namespace console {

namespace {

using host::writeAll;

// Standard descriptors closed at start are opened on /dev/null, so that no descriptor of the
// program takes their place (a closed standard input then simply has no keys).
void openClosedStandardFds() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      ::close(opened);
    }
  }
}

// The failure that ended the run, and what a printer command wrote, on standard error.
void reportOnStderr(const ProgramInfo& info, Console& con) {
  const Failure& failure = con.endFailure();
  std::string text;
  if (*failure.what() != '\0') {
    text = info.name + ": " + host::escapedForTerminal(failure.what());
    if (!failure.detail.empty()) text += ": " + host::escapedForTerminal(failure.detail);
    text += "\n";
  }
  for (const std::string& note : con.takePrinterNotes()) {
    size_t start = 0;
    while (start <= note.size()) {
      const size_t end = std::min(note.find('\n', start), note.size());
      text += info.name + ": " + host::escapedForTerminal(note.substr(start, end - start)) + "\n";
      start = end + 1;
    }
  }
  if (!text.empty()) writeAll(STDERR_FILENO, text);
}

// After Ctrl+C, ends the program by SIGINT as a Ctrl+C with the terminal's signals on would
// have: the whole foreground process group gets it, so a calling shell loop stops too. A
// SIGINT ignored at start leaves the plain exit status 130.
void endByInterrupt() {
  struct sigaction old {};
  sigaction(SIGINT, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  signal(SIGINT, SIG_DFL);
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  if (group > 0 && group == getpgrp()) {
    kill(-group, SIGINT);
  } else {
    raise(SIGINT);
  }
}

// Runs body on a console on the terminal; the terminal is restored before the status returns.
int runOnTerminal(const ProgramInfo& info, const TermInfo& term, int screenFd,
                  const std::function<void(Console&)>& body) {
  ConsoleOptions options = ConsoleOptions::fromEnvironment(info.name, stderr, info.usesHostFiles);
  auto backend = std::make_unique<TerminalBackend>(info, term, charsetOfLocale(), screenFd);
  TerminalBackend* terminal = backend.get();
  const bool interactive = terminal->inTty();
  Console con(std::move(backend), std::move(options));
  const int status = runProgram(con, body);
  if (status == 1 && interactive) tcflush(STDIN_FILENO, TCIFLUSH);  // answers typed ahead
  terminal->restore(con.keepsColours());
  reportOnStderr(info, con);
  if (status == 130 && interactive) endByInterrupt();
  return status;
}

// A run lasts seconds and its largest blocks (a file read whole, the texts of a step) come and
// go from step to step: freed memory is kept for the next block instead of being given back and
// asked for again, each page of it zeroed and faulted in anew.
void keepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace

int terminalMain(int argc, char** argv, const ProgramInfo& info,
                 const std::function<void(Console&)>& body) {
  openClosedStandardFds();
  if (int status = answerCommandLine(argc, argv, info); status >= 0) return status;
  keepFreedMemory();
  std::setlocale(LC_CTYPE, "");
  try {
    // the screen is drawn on stdout when it is a terminal, else on the terminal of stdin (but
    // not on one that cannot move the cursor: then, as with no terminal, nothing is drawn)
    int screen = screenDescriptor();
    const TermInfo term = readTermInfo(screen >= 0 ? screen : STDOUT_FILENO);
    if (screen > STDERR_FILENO && !term.addressable) {
      ::close(screen);
      screen = -1;
    }
    if (screen >= 0 && !term.addressable) {
      const char* name = std::getenv("TERM");
      std::fprintf(stderr,
                   "%s: the terminal (TERM=%s) cannot move the cursor; run it in a terminal "
                   "such as xterm, or with output to a file\n",
                   info.name.c_str(), host::escapedForTerminal(name ? name : "").c_str());
      return 1;
    }
    if (screen >= 0 && term.lookedUp && !term.known) {
      const char* name = std::getenv("TERM");
      std::fprintf(stderr,
                   "%s: warning: TERM=%s is not in the terminfo database; using xterm "
                   "sequences\n",
                   info.name.c_str(), host::escapedForTerminal(name ? name : "").c_str());
    }
    const char* dump = std::getenv("DOS_KEYDUMP");
    if (dump && std::string(dump) == "1") {
      TerminalBackend terminal(info, term, charsetOfLocale(), screen);
      return runKeyDump(terminal);
    }
    return runOnTerminal(info, term, screen, body);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), host::escapedForTerminal(e.what()).c_str());
    return 1;
  }
}

}  // namespace console
