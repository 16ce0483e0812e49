#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace harness {

// Seconds with a fixed number of decimals: "1.23" (2) or "0.051" (3).
std::string seconds_fixed(std::chrono::nanoseconds duration, int decimals);

// Seconds as the shortest decimal that reads back as the same double, never in exponent
// notation: "0.5", "1", "0.000123".
std::string seconds_shortest(std::chrono::nanoseconds duration);

// "1,234,567"
std::string with_thousands_separators(std::uint64_t value);

}  // namespace harness
