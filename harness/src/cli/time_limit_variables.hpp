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

// Defaults overridden by the TIME_UNIT, TIME_INTEGRATION and TIME_DOCTEST variables
// ("WARN_MS,CRITICAL_MS").
TimeLimitsOrError time_limits_from(const Environment& environment);

}  // namespace harness
