// KATUVC (work-file store) timed at capacity, 3299 records on 300 disks, and on the 999-record
// catalogue that KATUVB holds, every step with the printer on, on the test console.
//
// This measures the program logic alone, on the test backend: key polls cost nothing there and
// the printer is captured in memory, so a real run on a terminal costs more. The real programs
// on a pty, beside the floor of their work, are measured by bench/real_bench.py (make bench).
#include <cstdio>

#include "bench/katuv_bench.h"

int main() {
  std::printf(
      "katuvc_bench: the program logic on the test backend (key polls free, printer in memory);"
      "\nthe real program on a terminal is measured by `make bench`.\n");
  const double full = katuv_bench::bestOf(5, "KATUVC at capacity", 3299);
  const double small = katuv_bench::bestOf(5, "KATUVC on the KATUVB catalogue", 999);
  std::printf("KATUVC whole run at capacity: %.2f ms; on 999 records: %.2f ms\n", full, small);
  return 0;
}
