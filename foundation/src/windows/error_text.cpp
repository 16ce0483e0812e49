/*
 * Looks up the system's own message for a Windows error number and gives it as UTF-8 without the
 * trailing line break, or a text with the number when there is no message.
 */
#include "foundation/error_text.hpp"

#include <windows.h>

#include "foundation/windows/wide_text.hpp"

namespace foundation {

std::string error_text(int error_number) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error_number), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        // The cast shows the number unsigned, so -1 reads 4294967295.
        return "Unknown error " + std::to_string(static_cast<DWORD>(error_number));
    }
    // Copied first, since the buffer FormatMessageW allocated must go back through LocalFree.
    std::wstring message(buffer, length);
    LocalFree(buffer);
    // Windows ends its messages with a line break.
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    return windows::narrow(message);
}

}  // namespace foundation
