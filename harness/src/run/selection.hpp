#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "harness/test_entry.hpp"

namespace harness {

// Whether ignored tests run: not at all, with the others, or alone.
enum class RunIgnored { no, yes, only };

// Which registry entries a run takes.
struct SelectionCriteria {
    std::vector<std::string> filters;  // none: every test
    bool exact = false;                // filters must equal a whole name
    std::vector<std::string> skip;     // substrings of names left out
    RunIgnored run_ignored = RunIgnored::no;
    bool exclude_should_fail = false;

    bool operator==(const SelectionCriteria&) const = default;
};

struct Selection {
    // Entries to run or list, in ascending byte order of their names. `ignored` already
    // reflects --ignored / --include-ignored.
    std::vector<TestEntry> tests;
    std::size_t filtered_out = 0;  // registry entries left out
};

// Applies the filters (substring, or whole name with --exact), --skip (always substring), the
// ignored options and --exclude-should-panic, then sorts by name.
Selection select_tests(std::span<const TestEntry> registry, const SelectionCriteria& criteria);

}  // namespace harness
