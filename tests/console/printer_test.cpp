// The printer command at the end of a run: waited for within the time limit, then stopped
// (SIGTERM, then SIGKILL) with "Device I/O Error"; its output kept up to 64 KB a stream, the
// rest counted and said; a command that echoes what it prints never blocks the printer.
#include "console/printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/failure.h"

namespace console {
namespace {

constexpr int kLimitMs = 1000;  // DOS_LPT1_TIMEOUT=1

// What closing a printer on target after printing lines came to.
struct Closed {
  std::string message;  // the failure's message, "" when it closed without one
  std::string detail;
  std::vector<std::string> notes;
};

Closed printAndClose(const std::string& target, int lines) {
  Printer printer(target, nullptr, {}, kLimitMs);
  Closed closed;
  try {
    for (int i = 0; i < lines; ++i) {
      printer.write("a printed line of the listing, long enough to fill a pipe soon");
      printer.lineEnd();
    }
    printer.close();
  } catch (const Failure& failure) {
    closed.message = failure.what();
    closed.detail = failure.detail;
  }
  closed.notes = printer.takeNotes();
  return closed;
}

TEST(PrinterCommand, OneThatDoesNotEndIsStoppedAtTheTimeLimit) {
  // sleeps; closes its input first; ignores SIGTERM (killed after the grace)
  for (const char* command :
       {"sleep 1000", "exec 0<&-; sleep 1000", "cat >/dev/null; trap '' TERM; sleep 1000 & wait"}) {
    const std::string target = std::string("|") + command;
    const Closed closed = printAndClose(target, 3);
    EXPECT_EQ(closed.message, "Device I/O Error") << command;
    const std::string late = "printer command '" + std::string(command) +
                             "' did not finish within 1 s (DOS_LPT1_TIMEOUT)";
    // one that closes its input may do so before the lines reach it: the write fails first
    const std::string closedFirst = "printer command '" + std::string(command) + "': Broken pipe";
    EXPECT_TRUE(closed.detail == late || (command[0] == 'e' && closed.detail == closedFirst))
        << command << ": " << closed.detail;
    ASSERT_FALSE(closed.notes.empty()) << command;
    EXPECT_EQ(closed.notes[0], "printer command '" + std::string(command) +
                                   "' was stopped: it did not finish within 1 s "
                                   "(DOS_LPT1_TIMEOUT)")
        << command;
  }
}

TEST(PrinterCommand, EndlessOutputIsKeptTo64KilobytesAndTheRestCounted) {
  const Closed closed = printAndClose("|cat >/dev/null; yes FILLING", 3);
  EXPECT_EQ(closed.message, "Device I/O Error");
  ASSERT_EQ(closed.notes.size(), 3u);
  // the output kept: its first 64 KB, the last line cut where the limit fell
  EXPECT_EQ(closed.notes[1].size(), 65536u - 1);  // less the line end a note drops
  EXPECT_EQ(closed.notes[1].substr(0, 16), "FILLING\nFILLING\n");
  const std::string& dropped = closed.notes[2];
  EXPECT_EQ(dropped.rfind("printer command 'cat >/dev/null; yes FILLING': ", 0), 0u) << dropped;
  EXPECT_NE(dropped.find(" more bytes of its output dropped (the first 64 KB of each stream are "
                         "kept)"),
            std::string::npos)
      << dropped;
}

TEST(PrinterCommand, OneThatEchoesWhatItPrintsNeverBlocksThePrinter) {
  // 20,000 lines (1.3 MB) through cat, whose output fills its pipe many times over
  const Closed closed = printAndClose("|cat", 20000);
  EXPECT_EQ(closed.message, "");
  EXPECT_EQ(closed.notes, std::vector<std::string>{});  // its output is not shown on success
}

TEST(PrinterCommand, ItsStandardErrorIsANoteEvenWhenItSucceeds) {
  const Closed closed = printAndClose("|cat >/dev/null; echo 'request id is lp-1' >&2", 1);
  EXPECT_EQ(closed.message, "");
  EXPECT_EQ(closed.notes, std::vector<std::string>{"request id is lp-1"});
}

}  // namespace
}  // namespace console
