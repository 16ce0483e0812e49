#pragma once

#include <optional>
#include <string>

#include "harness/test_entry.hpp"
#include "run/clock.hpp"
#include "run/completed_test.hpp"
#include "run/time_limits.hpp"

namespace harness {

struct RunnerSettings {
    bool capture = true;
    bool backtrace = false;                 // show the failure's frames instead of the note
    std::string backtrace_variable;         // named in the note: the variable that asks for frames
    std::optional<TimeLimits> ensure_time;  // set: a passing test over its critical time fails
    const Clock* clock = &Clock::steady();  // what a test's time is measured by
};

// Runs one test on the calling thread: its output goes to its own buffer (or to standard output
// without capture), anything it throws is caught and rendered into that output.
CompletedTest run_test(const TestEntry& entry, const RunnerSettings& settings);

// Measures a benchmark entry by calling its function repeatedly, with the same capture and
// failure handling as run_test.
CompletedTest run_benchmark(const TestEntry& entry, const RunnerSettings& settings);

// The result of a test that is not run.
CompletedTest ignored_result(const TestEntry& entry);

}  // namespace harness
