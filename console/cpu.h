// What the processor can do beyond the x86-64 baseline, for the few loops written with byte
// shuffles or wider instructions (each keeps a plain way for a processor without them).
#pragma once

namespace console {

// SSSE3 (byte shuffles).
bool cpuHasSsse3();

// SSE4.1 (and with it SSSE3): 32-bit minimum and maximum, 16-bit blends.
bool cpuHasSse41();

}  // namespace console
