// The settings of the host mapping, read from the environment.
#include "console/options.h"

#include <langinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/escape.h"

namespace console {

namespace {

// The length of a delay tick from the text of DOS_TICK_MS; nullopt unless 0-10000.
std::optional<int> tickFromText(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long ms = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || ms < 0 || ms > 10000) return std::nullopt;
  return static_cast<int>(ms);
}

// DOS_CLOCK, the frozen clock.
void readClock(ConsoleOptions& o, const std::string& programName, std::FILE* warnings) {
  if (const char* v = std::getenv("DOS_CLOCK"); v && *v) {
    o.frozenClock = parseClock(v);
    if (!o.frozenClock) {
      std::fprintf(warnings,
                   "%s: DOS_CLOCK=%s is not a date and time YYYY-MM-DD HH:MM:SS; using the "
                   "system clock\n",
                   programName.c_str(), host::escapedForTerminal(v).c_str());
    }
  }
}

// The printer, its time limit, the drive folders and the delay tick.
void readHostFiles(ConsoleOptions& o, const std::string& programName, std::FILE* warnings) {
  if (const char* codeset = nl_langinfo(CODESET); codeset != nullptr && *codeset) {
    o.names.charset = codeset;  // typed names are looked for in the locale's character set
  }
  if (const char* v = std::getenv("DOS_LPT1"); v && *v) o.printerTarget = v;
  for (int d = 0; d < 26; ++d) {
    std::string var = std::string("DOS_DRIVE_") + static_cast<char>('A' + d);
    if (const char* v = std::getenv(var.c_str()); v && *v) o.names.drives[d] = v;
  }
  if (const char* v = std::getenv("DOS_TICK_MS"); v && *v) {
    if (std::optional<int> ms = tickFromText(v)) {
      o.tickMs = *ms;
    } else {
      std::fprintf(warnings,
                   "%s: DOS_TICK_MS=%s is not a number of milliseconds 0-10000; using %d\n",
                   programName.c_str(), host::escapedForTerminal(v).c_str(), o.tickMs);
    }
  }
  if (const char* v = std::getenv("DOS_LPT1_TIMEOUT"); v && *v) {
    char* end = nullptr;
    const long s = std::strtol(v, &end, 10);
    if (end && *end == '\0' && s >= 1 && s <= 86400) {
      o.printerTimeoutMs = static_cast<int>(s * 1000);
    } else {
      std::fprintf(
          warnings, "%s: DOS_LPT1_TIMEOUT=%s is not a number of seconds 1-86400; using %d\n",
          programName.c_str(), host::escapedForTerminal(v).c_str(), o.printerTimeoutMs / 1000);
    }
  }
}

}  // namespace

ConsoleOptions ConsoleOptions::fromEnvironment(const std::string& programName, std::FILE* warnings,
                                               bool hostFiles) {
  ConsoleOptions o;
  if (hostFiles) readHostFiles(o, programName, warnings);
  readClock(o, programName, warnings);
  return o;
}

std::optional<std::chrono::system_clock::time_point> parseClock(const std::string& text) {
  std::tm tm{};
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 1900)
    return std::nullopt;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t);
}

}  // namespace console
