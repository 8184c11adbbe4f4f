// What the processor can do: asked of what the C library found when the program started (the
// processor's own answer, through cpuid, costs the start-up of every run dearly on a virtual
// machine).
#include "console/cpu.h"

#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#define KATUV_CPU_FEATURES_OF_LIBC 1  // the header is C: clang's C++ does not take its _Bool
#include <sys/platform/x86.h>
#endif

namespace console {

#if defined(__x86_64__) && defined(__GNUC__)
#if defined(KATUV_CPU_FEATURES_OF_LIBC)
bool cpuHasSsse3() {
  static const bool has = CPU_FEATURE_ACTIVE(SSSE3);
  return has;
}
bool cpuHasSse41() {
  static const bool has = CPU_FEATURE_ACTIVE(SSSE3) && CPU_FEATURE_ACTIVE(SSE4_1);
  return has;
}
#else
// __builtin_cpu_init: these may run before the constructors that would call it
bool cpuHasSsse3() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") != 0);
  return has;
}
bool cpuHasSse41() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") != 0 &&
                                                     __builtin_cpu_supports("sse4.1") != 0);
  return has;
}
#endif
#else
bool cpuHasSsse3() {
  return false;
}
bool cpuHasSse41() {
  return false;
}
#endif

}  // namespace console
