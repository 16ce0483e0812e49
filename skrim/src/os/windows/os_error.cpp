#include "skrim/os/os_error.hpp"

#include <windows.h>

#include "os/windows/windows_calls.hpp"

namespace skrim {

bool is_missing(ErrorCode error) noexcept {
    return error.number() == ERROR_FILE_NOT_FOUND || error.number() == ERROR_PATH_NOT_FOUND;
}

bool is_taken(ErrorCode error) noexcept {
    return error.number() == ERROR_ALREADY_EXISTS || error.number() == ERROR_FILE_EXISTS ||
           error.number() == ERROR_DIR_NOT_EMPTY;
}

bool is_link_refusal(ErrorCode error) noexcept {
    // What this backend answers when the last component is a reparse point it opened without
    // following.
    return error.number() == error_stopped_on_symlink;
}

}  // namespace skrim
