#pragma once

#include <string>
#include <string_view>

namespace harness {

// Valid UTF-8: every invalid sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// The body of a JSON string (without the quotes), from UTF-8 text.
std::string json_escape(std::string_view text);

// Text for XML content and attribute values. Control characters that XML 1.0 cannot hold at all
// become U+FFFD.
std::string xml_escape(std::string_view text);

}  // namespace harness
