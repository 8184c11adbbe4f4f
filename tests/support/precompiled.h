// The headers every test includes, precompiled once per test program: GoogleTest above all,
// whose parsing was most of the time a test file took to compile. Marked as a system header, so
// that the library headers it pulls in are treated as such in every test.
#pragma once
#pragma GCC system_header

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
