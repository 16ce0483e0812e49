#include "foundation/windows/wide_text.hpp"

#include <windows.h>

#include "foundation/system_error.hpp"
#include "foundation/utf16.hpp"

namespace foundation::windows {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows keeps wide text as UTF-16");

std::wstring wide(std::string_view utf8) {
    // char16_t and wchar_t are distinct types even at the same size, so the units are copied one
    // by one.
    const std::u16string text = utf16_from_utf8(utf8);
    return {text.begin(), text.end()};
}

std::string narrow(std::wstring_view utf16) {
    return utf8_from_utf16(std::u16string(utf16.begin(), utf16.end()));
}

std::wstring extended_path(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.starts_with(LR"(\\?\)")) {
        return given;
    }
    // GetFullPathNameW resolves "." and "..", turns "/" into "\" and makes the path absolute,
    // which a \\?\ path must already be, since Windows leaves it exactly as given.
    std::wstring full(given.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            throw SystemError::last();
        }
        // On success the length leaves out the final NUL; when the buffer is too small it is the
        // size needed, NUL included. A 300-character result in a buffer of 261 gives 301, and the
        // next round fits.
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    // Device names land here: "NUL" becomes \\.\NUL and must keep that form.
    if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) {
        return full;
    }
    if (full.starts_with(LR"(\\)")) {
        return LR"(\\?\UNC\)" + full.substr(2);  // \\server\share\...
    }
    return LR"(\\?\)" + full;
}

}  // namespace foundation::windows
