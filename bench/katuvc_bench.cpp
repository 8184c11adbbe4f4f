// KATUVC (work-file store) timed at capacity, 3299 records on 300 disks, and on the 999-record
// catalogue that KATUVB holds, every step with the printer on, on the test console.
#include <cstdio>

#include "bench/katuv_bench.h"

int main() {
  const double full = katuv_bench::bestOf(5, "KATUVC at capacity", 3299);
  const double small = katuv_bench::bestOf(5, "KATUVC on the KATUVB catalogue", 999);
  std::printf("KATUVC whole run at capacity: %.2f ms; on 999 records: %.2f ms\n", full, small);
  return 0;
}
