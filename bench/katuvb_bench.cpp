// KATUVB (in-memory store) timed at capacity, 999 records on 91 disks, every step with the
// printer on, on the test console: the program logic alone (key polls free, printer in memory);
// bench/real_bench.py (make bench) measures the real program on a pty.
#include <cstdio>

#include "bench/katuv_bench.h"

int main() {
  std::printf(
      "katuvb_bench: the program logic on the test backend (key polls free, printer in "
      "memory).\n");
  const double full = katuv_bench::bestOf(5, "KATUVB at capacity", 999);
  std::printf("KATUVB whole run at capacity: %.2f ms\n", full);
  return 0;
}
