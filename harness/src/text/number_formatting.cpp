/*
 * Formats durations and counts as text. Durations are first converted to seconds as a double, so
 * very long ones may lose their last nanoseconds.
 */
#include "text/number_formatting.hpp"

#include <charconv>
#include <cstdio>

namespace harness {

namespace {

double to_seconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

std::string seconds_fixed(std::chrono::nanoseconds duration, int decimals) {
    char buffer[64];
    // snprintf returns the untruncated length, so `decimals` must be small enough for the text to
    // fit the buffer.
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, to_seconds(duration));
    return {buffer, static_cast<std::size_t>(length)};
}

std::string seconds_shortest(std::chrono::nanoseconds duration) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, to_seconds(duration),
                                      std::chars_format::fixed);
    return {buffer, result.ptr};
}

std::string with_thousands_separators(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t index = 0; index < digits.size(); ++index) {
        // A comma goes where the digits left are a multiple of three: 1234567 gets one before
        // index 1 and index 4. Index 0 is left out so that 123 gets none.
        if (index != 0 && (digits.size() - index) % 3 == 0) {
            text += ',';
        }
        text += digits[index];
    }
    return text;
}

}  // namespace harness
