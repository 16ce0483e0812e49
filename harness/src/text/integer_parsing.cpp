/*
 * Turns decimal text into unsigned integers without exceptions: the result holds the number or the
 * reason it was refused. parse_size leaves the syntax to parse_unsigned and adds only the check
 * against std::size_t, so both give the same wording.
 */
#include "text/integer_parsing.hpp"

#include <limits>

namespace harness {

namespace {

constexpr const char* too_large = "number too large to fit in target type";

}  // namespace

ErrorOr<std::uint64_t> parse_unsigned(std::string_view text) {
    if (text.empty()) {
        return Error{"cannot parse integer from empty string"};
    }
    std::string_view digits = text;
    // A lone "+" is kept and fails below as an invalid digit.
    if (digits.front() == '+' && digits.size() > 1) {
        digits.remove_prefix(1);
    }
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    // Digits are checked left to right, so an overflow is reported before a later bad digit.
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return Error{"invalid digit found in string"};
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, which could wrap: at 1844674407370955161 a 5 still fits, a 6
        // does not.
        if (value > (max - digit) / 10) {
            return Error{too_large};
        }
        value = value * 10 + digit;
    }
    return value;
}

ErrorOr<std::size_t> parse_size(std::string_view text) {
    const ErrorOr<std::uint64_t> parsed = parse_unsigned(text);
    if (!parsed.ok()) {
        return parsed.error();
    }
    if (parsed.value() > std::numeric_limits<std::size_t>::max()) {
        return Error{too_large};
    }
    return static_cast<std::size_t>(parsed.value());
}

}  // namespace harness
