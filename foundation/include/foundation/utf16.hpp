#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace foundation {

// UTF-8 as UTF-16, the text of Windows' wide calls; each maximal invalid subpart of the bytes
// becomes U+FFFD, as utf8_lossy replaces it. Never fails.
std::u16string utf16_from_utf8(std::string_view bytes);

// UTF-16 as UTF-8; a surrogate without its pair becomes U+FFFD. Never fails.
std::string utf8_from_utf16(std::u16string_view text);

// The path that UTF-8 text names: on Windows its UTF-16 (as utf16_from_utf8 converts it), on
// POSIX its bytes as they are. Text that may hold more than ASCII (a variable, an argument, a
// name read from a listing) becomes a path through here: std::filesystem::path(std::string)
// reads the bytes in the C runtime's code page, which MinGW's takes a byte at a time ("José"
// becomes "JosÃ©"). The way back is the path's own string(), UTF-8 on both.
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace foundation
