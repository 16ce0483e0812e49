/*
 * Holds the warning and critical times for each kind of test and the checks against them. By
 * default unit tests get a tenth of the time the other kinds get.
 */
#pragma once

#include <chrono>
#include <optional>

#include "harness/test_entry.hpp"

namespace harness {

// Warning and critical execution times of one kind of test.
struct TimeThreshold {
    std::chrono::milliseconds warn;
    std::chrono::milliseconds critical;

    bool operator==(const TimeThreshold&) const = default;
};

// The two checks are independent: with the defaults a unit test of 120 ms is both warn and
// critical, one of 60 ms only warn.
struct TimeLimits {
    TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    TimeThreshold documentation{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

    const TimeThreshold& of(TestKind kind) const;
    bool is_warn(TestKind kind, std::chrono::nanoseconds elapsed) const;
    bool is_critical(TestKind kind, std::chrono::nanoseconds elapsed) const;

    bool operator==(const TimeLimits&) const = default;
};

}  // namespace harness
