#pragma once

#include <string>
#include <string_view>

namespace foundation {

// UTF-8 as UTF-16, the text of Windows' wide calls; each maximal invalid subpart of the bytes
// becomes U+FFFD, as utf8_lossy replaces it. Never fails.
std::u16string utf16_from_utf8(std::string_view bytes);

// UTF-16 as UTF-8; a surrogate without its pair becomes U+FFFD. Never fails.
std::string utf8_from_utf16(std::u16string_view text);

}  // namespace foundation
