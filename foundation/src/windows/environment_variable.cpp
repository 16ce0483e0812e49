#include "foundation/environment_variable.hpp"

#include <windows.h>

#include "foundation/windows/wide_text.hpp"

namespace foundation {

std::optional<std::string> environment_variable(std::string_view name) {
    const std::wstring wide_name = windows::wide(name);
    std::wstring value(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        // 0 is both an empty value and a missing variable; only the error tells them apart.
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        if (length < value.size()) {
            value.resize(length);
            return windows::narrow(value);
        }
        value.resize(length);  // too small: length counts the terminating NUL
    }
}

}  // namespace foundation
