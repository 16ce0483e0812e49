#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "harness/test_entry.hpp"
#include "options.hpp"

namespace harness {

struct Selection {
    // Entries to run or list, in ascending byte order of their names. `ignored` already
    // reflects --ignored / --include-ignored.
    std::vector<TestEntry> tests;
    std::size_t filtered_out = 0;  // registry entries left out
};

// Applies the filters (substring, or whole name with --exact), --skip (always substring), the
// ignored options and --exclude-should-panic, then sorts by name.
Selection select_tests(std::span<const TestEntry> registry, const Options& options);

}  // namespace harness
