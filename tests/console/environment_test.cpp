// The console settings read from the environment: a DOS_TICK_MS or DOS_CLOCK that cannot be
// read keeps the default and says so in one line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <optional>
#include <string>

#include "console/console.h"
#include "host/escape.h"

namespace console {
namespace {

// One variable set for the length of a test, put back as it was afterwards.
struct ScopedVariable {
  std::string name;
  std::optional<std::string> old;
  ScopedVariable(const char* n, const char* value) : name(n) {
    if (const char* v = std::getenv(n)) old = v;
    if (value) {
      ::setenv(n, value, 1);
    } else {
      ::unsetenv(n);
    }
  }
  ~ScopedVariable() {
    if (old) {
      ::setenv(name.c_str(), old->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
};

// fromEnvironment("katuvc") with the warnings it wrote.
struct Read {
  ConsoleOptions options;
  std::string warnings;
};
Read readEnvironment() {
  std::FILE* f = std::tmpfile();
  Read r{ConsoleOptions::fromEnvironment("katuvc", f), ""};
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) r.warnings += static_cast<char>(c);
  std::fclose(f);
  return r;
}

TEST(Environment, ATickLengthFrom0To10000IsTakenWithoutAWord) {
  ScopedVariable clock("DOS_CLOCK", nullptr);
  for (auto [text, ms] : {std::pair{"0", 0}, {"1", 1}, {"20", 20}, {"10000", 10000}}) {
    ScopedVariable tick("DOS_TICK_MS", text);
    const Read r = readEnvironment();
    EXPECT_EQ(r.options.tickMs, ms) << text;
    EXPECT_EQ(r.warnings, "") << text;
  }
}

TEST(Environment, ABadTickLengthWarnsOnceAndKeeps5) {
  ScopedVariable clock("DOS_CLOCK", nullptr);
  for (const char* text : {"abc", "5x", "-1", "10001", "2.5", "99999999999999999999", "\x1b[H"}) {
    ScopedVariable tick("DOS_TICK_MS", text);
    const Read r = readEnvironment();
    EXPECT_EQ(r.options.tickMs, 5) << text;
    EXPECT_EQ(r.warnings, "katuvc: DOS_TICK_MS=" + host::escapedForTerminal(text) +
                              " is not a number of milliseconds 0-10000; using 5\n");
  }
  ScopedVariable tick("DOS_TICK_MS", "abc");
  EXPECT_EQ(readEnvironment().warnings,
            "katuvc: DOS_TICK_MS=abc is not a number of milliseconds 0-10000; using 5\n");
}

TEST(Environment, AnEmptyOrMissingTickLengthIsTheDefaultWithoutAWord) {
  ScopedVariable clock("DOS_CLOCK", nullptr);
  for (const char* text : {"", static_cast<const char*>(nullptr)}) {
    ScopedVariable tick("DOS_TICK_MS", text);
    const Read r = readEnvironment();
    EXPECT_EQ(r.options.tickMs, 5);
    EXPECT_EQ(r.warnings, "");
  }
}

TEST(Environment, ABadClockWarnsOnceAndTheSystemClockRuns) {
  ScopedVariable tick("DOS_TICK_MS", nullptr);
  for (const char* text : {"yesterday", "1986-13-14 10:20:30", "1986-03-14 24:00:00", "1986-03-14",
                           "1986-03-14 10:20:30x", "1986-03-14T10:20:30"}) {
    ScopedVariable clock("DOS_CLOCK", text);
    const Read r = readEnvironment();
    EXPECT_FALSE(r.options.frozenClock.has_value()) << text;
    EXPECT_EQ(r.warnings, std::string("katuvc: DOS_CLOCK=") + text +
                              " is not a date and time YYYY-MM-DD HH:MM:SS; using the system "
                              "clock\n");
  }
}

TEST(Environment, AGoodClockIsFrozenWithoutAWord) {
  ScopedVariable tick("DOS_TICK_MS", nullptr);
  ScopedVariable clock("DOS_CLOCK", "1986-03-14 10:20:30");
  const Read r = readEnvironment();
  EXPECT_EQ(r.options.frozenClock, parseClock("1986-03-14 10:20:30"));
  EXPECT_TRUE(r.options.frozenClock.has_value());
  EXPECT_EQ(r.warnings, "");
}

TEST(Environment, AWarningEscapesC0DelAndC1ControlsOfTheValue) {
  ScopedVariable clock("DOS_CLOCK", nullptr);
  // U+009B is a CSI on many terminals, in UTF-8 and as a lone byte alike
  for (auto [text, shown] : {std::pair{"\xc2\x9b"
                                       "2J",
                                       "\\xc2\\x9b2J"},
                             {"\x9b"
                              "2J",
                              "\\x9b2J"},
                             {"\x01\n\x1f\x7f", "\\x01\\x0a\\x1f\\x7f"}}) {
    ScopedVariable tick("DOS_TICK_MS", text);
    EXPECT_EQ(readEnvironment().warnings,
              std::string("katuvc: DOS_TICK_MS=") + shown +
                  " is not a number of milliseconds 0-10000; using 5\n");
  }
  ScopedVariable tick("DOS_TICK_MS", nullptr);
  ScopedVariable clock2("DOS_CLOCK",
                        "1986-03-14 \xc2\x9b"
                        "2J\x1b]0;pwn\x07");
  EXPECT_EQ(readEnvironment().warnings,
            "katuvc: DOS_CLOCK=1986-03-14 \\xc2\\x9b2J\\x1b]0;pwn\\x07 is not a date and time "
            "YYYY-MM-DD HH:MM:SS; using the system clock\n");
}

TEST(Environment, AProgramWithoutHostFilesWarnsOnlyAboutTheClock) {
  ScopedVariable tick("DOS_TICK_MS", "abc");
  ScopedVariable timeout("DOS_LPT1_TIMEOUT", "x");
  ScopedVariable printer("DOS_LPT1", "|lp");
  ScopedVariable drive("DOS_DRIVE_C", "/data");
  ScopedVariable clock("DOS_CLOCK", "bad");
  std::FILE* f = std::tmpfile();
  const ConsoleOptions o = ConsoleOptions::fromEnvironment("huepick", f, false);
  std::string warnings;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) warnings += static_cast<char>(c);
  std::fclose(f);
  EXPECT_EQ(warnings,
            "huepick: DOS_CLOCK=bad is not a date and time YYYY-MM-DD HH:MM:SS; using the system "
            "clock\n");
  EXPECT_EQ(o.printerTarget, "LPT1.PRN");
  EXPECT_EQ(o.names.drives[2], "");
}

TEST(Environment, APrinterTimeLimitInSecondsOrOneWarning) {
  struct Case {
    const char* text;
    int ms;
    bool warned;
  };
  for (const Case& c : {Case{"2", 2000, false}, Case{"86400", 86400000, false},
                        Case{"0", 30000, true}, Case{"1.5", 30000, true}, Case{"x", 30000, true}}) {
    ScopedVariable timeout("DOS_LPT1_TIMEOUT", c.text);
    const Read r = readEnvironment();
    EXPECT_EQ(r.options.printerTimeoutMs, c.ms) << c.text;
    EXPECT_EQ(r.warnings.empty(), !c.warned) << c.text << ": " << r.warnings;
  }
}

}  // namespace
}  // namespace console
