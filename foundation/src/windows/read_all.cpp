/*
 * Reads from a handle through a HandleIo made for each call: read_some takes one piece from the
 * current position, read_exactly_at loops until a whole range is filled. Errors stay in
 * GetLastError for the caller.
 */
#include "foundation/read_all.hpp"

#include <windows.h>

#include <limits>

#include "handle_io.hpp"
#include "read_all_backend.hpp"

namespace foundation {

void set_too_large_error() noexcept {
    SetLastError(ERROR_FILE_TOO_LARGE);
}

std::ptrdiff_t read_some(NativeHandle fd, char* buffer, std::size_t size) {
    windows::HandleIo io(fd);
    constexpr std::size_t most = std::numeric_limits<DWORD>::max();
    DWORD count = 0;
    // A request larger than a DWORD can hold is cut, so the caller may get fewer bytes than it
    // asked for.
    if (!io.read(buffer, static_cast<DWORD>(size < most ? size : most), count)) {
        const DWORD error = GetLastError();
        // A pipe whose writer has gone and a file read past its end are both an ordinary end of
        // input, given as 0.
        return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return count;
}

bool read_exactly_at(NativeHandle fd, char* buffer, std::size_t size, std::int64_t offset) {
    windows::HandleIo io(fd);
    io.seek(offset);
    while (size > 0) {
        constexpr std::size_t most = std::numeric_limits<DWORD>::max();
        DWORD count = 0;
        if (!io.read(buffer, static_cast<DWORD>(size < most ? size : most), count)) {
            return false;
        }
        if (count == 0) {
            SetLastError(ERROR_HANDLE_EOF);  // shorter than the caller knows it to be
            return false;
        }
        // HandleIo has already moved its file position by count, so only the buffer and the size
        // follow here.
        buffer += count;
        size -= count;
    }
    return true;
}

}  // namespace foundation
