#include "cli/time_limit_variables.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "text/integer_parsing.hpp"

namespace harness {

namespace {

// Limits are compared with elapsed times in nanoseconds. A limit beyond the longest of those
// (some 292 years) is held at it: converted as given it would overflow.
std::chrono::milliseconds limit_of(std::uint64_t count) {
    using std::chrono::duration_cast;
    // The cast rounds down, to 9223372036854 ms, so converting back to nanoseconds stays in range.
    // The cap also makes the count fit a signed 64-bit integer.
    constexpr auto longest = static_cast<std::uint64_t>(
        duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max()).count());
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(count, longest)));
}

// "WARN_MS,CRITICAL_MS", the value of the variable of that name.
ErrorOr<TimeThreshold> parse_threshold(const std::string& variable_name, std::string_view text) {
    const Error unusable{variable_name + " is `" + std::string(text) +
                         "`, should be WARN_MS,CRITICAL_MS: two numbers of milliseconds, the first "
                         "not above the second"};
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        return unusable;
    }
    const auto warn = parse_unsigned(text.substr(0, comma));
    const auto critical = parse_unsigned(text.substr(comma + 1));
    if (!warn.ok() || !critical.ok() || warn.value() > critical.value()) {
        return unusable;
    }
    return TimeThreshold{limit_of(warn.value()), limit_of(critical.value())};
}

}  // namespace

ErrorOr<TimeLimits> time_limits_from(const Environment& environment) {
    TimeLimits limits;
    const struct {
        std::string_view variable;
        TimeThreshold* threshold;
    } sources[] = {
        {variable::time_unit, &limits.unit},
        {variable::time_integration, &limits.integration},
        {variable::time_doctest, &limits.documentation},
    };
    for (const auto& source : sources) {
        const std::optional<std::string> value = environment.value(source.variable);
        if (!value) {
            continue;
        }
        const ErrorOr<TimeThreshold> threshold =
            parse_threshold(environment.name(source.variable), *value);
        if (!threshold.ok()) {
            return threshold.error();
        }
        *source.threshold = threshold.value();
    }
    return limits;
}

}  // namespace harness
