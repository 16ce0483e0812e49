#pragma once

#include <string>
#include <string_view>

namespace foundation {

// Bytes as one line of text that shows every byte: valid UTF-8 characters stay as they are,
// except `\` and `"` (escaped with a backslash), line feed, carriage return and tab (\n, \r,
// \t), and the other control characters, which become \xNN; so does every byte of an invalid
// sequence. Never fails.
std::string escaped_text(std::string_view bytes);

}  // namespace foundation
