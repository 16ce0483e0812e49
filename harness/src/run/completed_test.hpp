#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "harness/test_entry.hpp"

namespace harness {

enum class TestOutcome {
    passed,
    failed,
    failed_with_message,  // e.g. a test expected to fail that passed; see `message`
    failed_time_limit,    // passed, but over its critical time with --ensure-time
    ignored,
    benchmarked,
};

inline bool is_failure(TestOutcome outcome) {
    return outcome == TestOutcome::failed || outcome == TestOutcome::failed_with_message ||
           outcome == TestOutcome::failed_time_limit;
}

struct BenchSamples {
    std::uint64_t median_ns = 0;
    std::uint64_t deviation_ns = 0;  // spread of the samples, extremes left out
};

// One result as the scheduler hands it to the report.
struct CompletedTest {
    TestEntry entry;
    TestOutcome outcome = TestOutcome::passed;
    std::string message;  // for failed_with_message
    std::chrono::nanoseconds exec_time{};
    std::string output;  // captured output, failure report included; empty without capture
    BenchSamples bench;  // for benchmarked
};

}  // namespace harness
