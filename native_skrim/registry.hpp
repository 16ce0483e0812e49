#pragma once

#include <span>

#include "harness/test_entry.hpp"

namespace native_skrim {

// Every test of the program: each scenario the program is linked with (NATIVE_SKRIM_SCENARIO),
// in no particular order (the harness runs and lists them in ascending byte order of their
// names).
std::span<const harness::TestEntry> registry();

}  // namespace native_skrim
