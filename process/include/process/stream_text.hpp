#pragma once

#include <string>
#include <string_view>

namespace process {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart by U+FFFD. Never fails.
std::string stream_text(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes) noexcept;

}  // namespace process
