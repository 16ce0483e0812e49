#pragma once

#include <string>
#include <string_view>

namespace harness {

// The body of a JSON string (without the quotes). The bytes are read as UTF-8, each maximal
// invalid subpart becoming one U+FFFD, as everywhere else captured output is shown.
std::string json_escape(std::string_view bytes);

// Text for XML content and attribute values, from bytes read as json_escape reads them. Control
// characters that XML 1.0 cannot hold at all become U+FFFD.
std::string xml_escape(std::string_view bytes);

}  // namespace harness
