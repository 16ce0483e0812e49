#pragma once

#include <string>
#include <string_view>

namespace foundation {

// Bytes as one line of text that shows every byte: valid UTF-8 characters stay as they are,
// except `\` and `"` (escaped with a backslash), line feed, carriage return and tab (\n, \r,
// \t), and the other control characters, which become \xNN; so does every byte of an invalid
// sequence. Never fails.
std::string escaped_text(std::string_view bytes);

// Bytes as printable ASCII, for a line that outside bytes must never break or forge: every byte
// below 0x20 or above 0x7e becomes \xNN (so does each byte of a UTF-8 character); the rest, `\`
// and `"` too, stays. Never fails.
std::string printable_ascii(std::string_view bytes);

}  // namespace foundation
