/*
 * Reads through a HandleIo made for each call: read_some gives what a single read brings, while
 * read_exactly_at loops until all of size has arrived.
 */
#include "foundation/read_all.hpp"

#include <windows.h>

#include <limits>

#include "handle_io.hpp"

namespace foundation {

Result<std::size_t> read_some(NativeHandle fd, char* buffer, std::size_t size) {
    windows::HandleIo io(fd);
    constexpr std::size_t most = std::numeric_limits<DWORD>::max();
    const Result<DWORD> count = io.read(buffer, static_cast<DWORD>(size < most ? size : most));
    if (!count) {
        const DWORD error = static_cast<DWORD>(count.error().number());
        // Windows reports a pipe whose writer is gone, or an overlapped read at a file's end, as a
        // failure; read_up_to expects 0 there.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return std::size_t{0};
        }
        return count.error();
    }
    return std::size_t{*count};
}

Result<void> read_exactly_at(NativeHandle fd, char* buffer, std::size_t size, std::int64_t offset) {
    windows::HandleIo io(fd);
    io.seek(offset);
    while (size > 0) {
        constexpr std::size_t most = std::numeric_limits<DWORD>::max();
        // A size beyond DWORD's range is cut to its maximum, and the loop reads the rest.
        const Result<DWORD> count = io.read(buffer, static_cast<DWORD>(size < most ? size : most));
        if (!count) {
            return count.error();
        }
        if (*count == 0) {
            return ErrorCode::of(Failure::ended_early);  // shorter than the caller knows it to be
        }
        buffer += *count;
        size -= *count;
    }
    return {};
}

}  // namespace foundation
