#include "foundation/read_all.hpp"

#include <windows.h>

#include <array>
#include <limits>

#include "handle_io.hpp"

namespace foundation {

bool read_all(NativeHandle fd, std::string& bytes, std::size_t max_size) {
    std::array<char, 65536> buffer;
    std::size_t read_so_far = 0;
    for (;;) {
        const std::ptrdiff_t count = read_up_to(fd, buffer.data(), buffer.size());
        if (count < 0) {
            return false;
        }
        if (static_cast<std::size_t>(count) > max_size - read_so_far) {
            SetLastError(ERROR_FILE_TOO_LARGE);
            return false;
        }
        read_so_far += static_cast<std::size_t>(count);
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
        if (static_cast<std::size_t>(count) < buffer.size()) {
            return true;
        }
    }
}

std::ptrdiff_t read_some(NativeHandle fd, char* buffer, std::size_t size) {
    windows::HandleIo io(fd);
    constexpr std::size_t most = std::numeric_limits<DWORD>::max();
    DWORD count = 0;
    if (!io.read(buffer, static_cast<DWORD>(size < most ? size : most), count)) {
        const DWORD error = GetLastError();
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
        buffer += count;
        size -= count;
    }
    return true;
}

}  // namespace foundation
