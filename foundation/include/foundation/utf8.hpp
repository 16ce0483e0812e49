#pragma once

#include <string>
#include <string_view>

namespace foundation {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart by U+FFFD. Never fails.
std::string utf8_lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes) noexcept;

}  // namespace foundation
