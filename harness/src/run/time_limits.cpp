/*
 * Compares elapsed times with the thresholds for a test's kind. A time equal to a threshold
 * already counts as reaching it.
 */
#include "run/time_limits.hpp"

namespace harness {

const TimeThreshold& TimeLimits::of(TestKind kind) const {
    switch (kind) {
        case TestKind::unit:
            return unit;
        case TestKind::documentation:
            return documentation;
        case TestKind::integration:
            break;
    }
    // Outside the switch, so every path returns a threshold.
    return integration;
}

bool TimeLimits::is_warn(TestKind kind, std::chrono::nanoseconds elapsed) const {
    return elapsed >= of(kind).warn;
}

bool TimeLimits::is_critical(TestKind kind, std::chrono::nanoseconds elapsed) const {
    return elapsed >= of(kind).critical;
}

}  // namespace harness
