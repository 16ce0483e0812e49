#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "run/completed_test.hpp"

namespace harness {

struct NamedOutput {
    std::string name;
    std::string output;
};

// The tally of a run as the report keeps it.
struct RunSummary {
    std::size_t total = 0;  // selected tests
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t ignored = 0;
    std::size_t measured = 0;
    std::size_t filtered_out = 0;
    std::vector<NamedOutput> failures;       // with the note of a failure that has a message
    std::vector<NamedOutput> time_failures;  // over the critical time with --ensure-time
    std::vector<NamedOutput> successes;      // passed tests, for --show-output
    std::chrono::nanoseconds exec_time{};

    void record(const CompletedTest& result);
    bool success() const { return failed == 0; }
};

}  // namespace harness
