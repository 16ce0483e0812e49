#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart by U+FFFD. Never fails.
std::string utf8_lossy(std::string_view bytes);

// Length of the well-formed UTF-8 sequence that starts the bytes (1 to 4), or 0 when they start
// with an ill-formed one or are empty.
std::size_t valid_sequence_length(std::string_view bytes) noexcept;

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes) noexcept;

}  // namespace foundation
