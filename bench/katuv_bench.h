// A whole analyser run at capacity on the test console (no delays, the printer captured), timed
// step by step. Shared by katuvc_bench.cpp and katuvb_bench.cpp; the edition is the store the
// program links.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "catalog/run.h"
#include "console/test_backend.h"
#include "tests/catalog/support.h"

namespace katuv_bench {

using catalog::StepEntry;
using Clock = std::chrono::steady_clock;

// A directory line of the generated catalogue: file n of a pool of 400, so that many files
// turn up on several disks (and the duplicate check has work to report).
inline std::string benchFileLine(int n) {
  static const char* const kExts[] = {"COM", "EXE", "DOC", "BAS", "TXT", "WKS"};
  char line[64];
  std::snprintf(line, sizeof line, "FILE%04d %s %8d  %2d-%02d-85  %2d:%02d%c", n, kExts[n % 6],
                (n * 7919) % 200000, n % 12 + 1, n % 28 + 1, n % 12 + 1, n % 60, n % 2 ? 'a' : 'p');
  return line;
}

// The listing lines of a catalogue of exactly `records` records: disks of a header, 9 files
// and a summary line, the last disk holding what remains.
inline std::vector<std::string> benchListing(int records) {
  std::vector<std::string> lines;
  int left = records, disk = 0;
  while (left > 0) {
    const int size = left >= 11 + 3 || left == 11 ? 11 : left;
    const int files = size - 2;
    ++disk;
    char text[64];
    lines.push_back("");
    std::snprintf(text, sizeof text, " Volume in drive A is DISK%04d", disk);
    lines.push_back(text);
    lines.push_back(" Directory of  A:\\");
    lines.push_back("");
    for (int i = 1; i <= files; ++i) lines.push_back(benchFileLine((disk * 7 + i * 13) % 400));
    std::snprintf(text, sizeof text, "%9d File(s)  %8d bytes free", files, (disk * 4099) % 360000);
    lines.push_back(text);
    left -= size;
  }
  return lines;
}

// The time in milliseconds since t0.
inline double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Runs one whole run (introduction, dialogue with the printer and every step asked for, the
// full sort) on a catalogue of `records` records and, unless quiet, prints the time of each
// step; returns the total in milliseconds.
inline double timedRun(const char* title, int records, bool quiet = false) {
  catalog_test::TempDir dir;
  catalog_test::writeListing(dir.file("LIST.TEM"), benchListing(records));
  console::TestConsole tc(dir.path);
  tc.keys->answer("");                                                     // introduction
  tc.keys->answer("");                                                     // input file
  if (catalog::kEdition == catalog::Edition::Katuvc) tc.keys->answer("");  // work file
  for (const char* a : {"Y", "", "Y", "Y", "Y", "Y", ""}) tc.keys->answer(a);
  catalog::RunState st(*tc.con);
  const Clock::time_point start = Clock::now();
  std::map<std::string, double> times;
  std::vector<std::string> order = {"introduction"};
  Clock::time_point t0 = Clock::now();
  catalog::programStart(st);
  times["introduction"] = msSince(t0);
  static const char* const kNames[] = {"restart (dialogue)", "read listing",        "disk summary",
                                       "duplicate check",    "all-records listing", "sort",
                                       "sorted listing"};
  std::string running;  // the step being timed
  catalog::runSteps(st, StepEntry::Restart, [&](StepEntry entry) {
    if (!running.empty()) times[running] += msSince(t0);
    if (entry == StepEntry::EndOfRun) return;
    running = kNames[static_cast<int>(entry)];
    if (!times.count(running)) order.push_back(running);
    t0 = Clock::now();
  });
  const double total = msSince(start);
  if (quiet) return total;
  std::printf("%s: %d records, %d disks, printer %zu bytes\n", title,
              catalog::recordCount(st.store), st.disks.count, tc.printer.size());
  for (const std::string& name : order)
    std::printf("  %-22s %9.2f ms\n", name.c_str(), times[name]);
  std::printf("  %-22s %9.2f ms\n", "whole run", total);
  return total;
}

// The fastest of `runs` whole runs (the first one printed step by step), in milliseconds.
inline double bestOf(int runs, const char* title, int records) {
  double best = timedRun(title, records);
  for (int i = 1; i < runs; ++i) best = std::min(best, timedRun(title, records, true));
  std::printf("  %-22s %9.2f ms (fastest of %d)\n", "whole run", best, runs);
  return best;
}

}  // namespace katuv_bench
