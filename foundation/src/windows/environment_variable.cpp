/*
 * Reads the environment through the wide Windows calls and converts names and values at the
 * boundary. A single lookup grows its buffer until the value fits; the listing walks one block
 * that the system allocates and that must be given back.
 */
#include "foundation/environment_variable.hpp"

#include <windows.h>

#include "foundation/system_error.hpp"
#include "foundation/windows/wide_text.hpp"

namespace foundation {

std::optional<std::string> environment_variable(std::string_view name) {
    const std::wstring wide_name = windows::wide(name);
    std::wstring value(256, L'\0');
    for (;;) {
        // Cleared so that an error left by an earlier call is not taken for this one's.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        // 0 is both an empty value and a missing variable; only the error tells them apart.
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        // On success the length leaves out the NUL, so it is below the buffer's size. A value of
        // 300 units first returns 301, then 300.
        if (length < value.size()) {
            value.resize(length);
            return windows::narrow(value);
        }
        value.resize(length);  // too small: length counts the terminating NUL
    }
}

std::vector<std::string> environment_entries() {
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) {
        throw SystemError::last();
    }
    std::vector<std::string> entries;
    // Entries lie end to end, each with its NUL; an empty one ends the block.
    for (const wchar_t* entry = block; *entry != L'\0';) {
        const std::wstring_view text(entry);
        entries.push_back(windows::narrow(text));
        entry += text.size() + 1;
    }
    FreeEnvironmentStringsW(block);
    return entries;
}

}  // namespace foundation
