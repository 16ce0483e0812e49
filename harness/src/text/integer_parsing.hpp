#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "harness/error_or.hpp"

namespace harness {

// Parses a decimal unsigned 64-bit number: optional '+', then digits only. On failure the error
// is the reason, worded like "invalid digit found in string", which error messages quote.
ErrorOr<std::uint64_t> parse_unsigned(std::string_view text);

// The same for a count or a size, held in std::size_t: one past its range (past 32 bits on a
// 32-bit system) is refused as one past 64 bits is, never cut to fit.
ErrorOr<std::size_t> parse_size(std::string_view text);

}  // namespace harness
