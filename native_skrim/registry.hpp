#pragma once

#include <span>

#include "harness/test_entry.hpp"

namespace native_skrim {

// The 24 tests of the program, in ascending byte order of their names.
std::span<const harness::TestEntry> registry() noexcept;

}  // namespace native_skrim
