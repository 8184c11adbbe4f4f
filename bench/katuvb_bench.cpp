// KATUVB (in-memory store) timed at capacity, 999 records on 91 disks, every step with the
// printer on, on the test console.
#include <cstdio>

#include "bench/katuv_bench.h"

int main() {
  const double full = katuv_bench::bestOf(5, "KATUVB at capacity", 999);
  std::printf("KATUVB whole run at capacity: %.2f ms\n", full);
  return 0;
}
