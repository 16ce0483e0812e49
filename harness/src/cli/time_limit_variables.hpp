#pragma once

#include <optional>
#include <string>

#include "cli/environment.hpp"
#include "run/time_limits.hpp"

namespace harness {

struct TimeLimitsOrError {
    TimeLimits limits;
    std::optional<std::string> error;
};

// Defaults overridden by SKRIM_TEST_TIME_UNIT, _INTEGRATION and _DOCTEST ("WARN_MS,CRITICAL_MS").
TimeLimitsOrError time_limits_from(const Environment& environment);

}  // namespace harness
