// The settings of the host mapping, read from the environment (all optional): the printer, the
// drive folders, the delay tick, the printer's time limit and a frozen clock.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "console/hostnames.h"

namespace console {

struct ConsoleOptions {
  HostNames names;                         // drive letters and the current folder
  std::string printerTarget = "LPT1.PRN";  // file appended to, or "|command"
  std::string* printerCapture = nullptr;   // when set, printer bytes go here (tests)
  int tickMs = 5;                          // length of one delay tick
  int printerTimeoutMs = 30000;            // how long a printer may stop taking output
  std::optional<std::chrono::system_clock::time_point> frozenClock;  // DOS_CLOCK

  // Reads DOS_CLOCK and, for a program that uses host files (hostFiles; not HUEPICK),
  // DOS_LPT1, DOS_LPT1_TIMEOUT, DOS_DRIVE_A..Z, DOS_TICK_MS and the locale's character set
  // (for names; setlocale first); a program warns only about the variables it reads. A value that
  // cannot be read keeps the default, with one warning line on warnings that starts with
  // programName ("katuvc: DOS_TICK_MS=abc is not ...; using 5").
  static ConsoleOptions fromEnvironment(const std::string& programName,
                                        std::FILE* warnings = stderr, bool hostFiles = true);
};

// Parses "YYYY-MM-DD HH:MM:SS" as local time; nullopt when malformed.
std::optional<std::chrono::system_clock::time_point> parseClock(const std::string& text);

}  // namespace console
