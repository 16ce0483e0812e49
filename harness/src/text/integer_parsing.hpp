#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace harness {

// Parses a decimal unsigned 64-bit number: optional '+', then digits only. On failure holds the
// reason, worded like "invalid digit found in string", which error messages quote.
std::variant<std::uint64_t, std::string> parse_unsigned(std::string_view text);

}  // namespace harness
