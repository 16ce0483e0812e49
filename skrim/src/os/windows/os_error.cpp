#include "skrim/os/os_error.hpp"

#include <windows.h>

#include "os/windows/windows_calls.hpp"

namespace skrim {

namespace {

// A code of Windows that MinGW-w64's headers do not name.
constexpr int error_directory_not_supported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED

}  // namespace

int last_error() noexcept {
    return static_cast<int>(::GetLastError());
}

void set_last_error(int error) noexcept {
    ::SetLastError(static_cast<DWORD>(error));
}

bool is_missing(int error) noexcept {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool is_taken(int error) noexcept {
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ||
           error == ERROR_DIR_NOT_EMPTY;
}

bool is_link_refusal(int error) noexcept {
    // What this backend answers when the last component is a reparse point it opened without
    // following.
    return error == error_stopped_on_symlink;
}

int error_number(Failure failure) noexcept {
    switch (failure) {
        case Failure::missing:
            return ERROR_FILE_NOT_FOUND;
        case Failure::too_large:
            return ERROR_FILE_TOO_LARGE;
        case Failure::out_of_memory:
            return ERROR_NOT_ENOUGH_MEMORY;
        case Failure::is_directory:
            return error_directory_not_supported;
    }
    return ERROR_INVALID_PARAMETER;
}

}  // namespace skrim
