#pragma once

#include "cli/environment.hpp"
#include "harness/error_or.hpp"
#include "run/time_limits.hpp"

namespace harness {

// Defaults overridden by the TIME_UNIT, TIME_INTEGRATION and TIME_DOCTEST variables
// ("WARN_MS,CRITICAL_MS").
ErrorOr<TimeLimits> time_limits_from(const Environment& environment);

}  // namespace harness
