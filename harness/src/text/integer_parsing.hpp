#pragma once

#include <cstdint>
#include <string_view>

#include "error_or.hpp"

namespace harness {

// Parses a decimal unsigned 64-bit number: optional '+', then digits only. On failure the error
// is the reason, worded like "invalid digit found in string", which error messages quote.
ErrorOr<std::uint64_t> parse_unsigned(std::string_view text);

}  // namespace harness
