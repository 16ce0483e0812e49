/*
 * Reads a handle to its end in 65536-byte chunks appended to the caller's string, relying on
 * read_up_to to stop short only when read_some gives 0, the end of input.
 */
#include "foundation/read_all.hpp"

#include <array>
#include <limits>

namespace foundation {

Result<void> read_all(NativeHandle fd, std::string& bytes, std::size_t max_size) {
    std::array<char, 65536> buffer;
    std::size_t read_so_far = 0;
    for (;;) {
        const Result<std::size_t> count = read_up_to(fd, buffer.data(), buffer.size());
        if (!count) {
            return count.error();
        }
        // Subtracting avoids an overflowing sum, and cannot wrap because read_so_far never exceeds
        // max_size. The chunk that goes over is refused whole, but earlier ones stay in bytes.
        if (*count > max_size - read_so_far) {
            return ErrorCode::of(Failure::too_large);
        }
        read_so_far += *count;
        bytes.append(buffer.data(), *count);
        if (*count < buffer.size()) {
            return {};
        }
    }
}

Result<void> read_all(NativeHandle fd, std::string& bytes) {
    return read_all(fd, bytes, std::numeric_limits<std::size_t>::max());
}

Result<std::size_t> read_up_to(NativeHandle fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const Result<std::size_t> count = read_some(fd, buffer + got, size - got);
        if (!count) {
            return count.error();
        }
        if (*count == 0) {
            break;
        }
        got += *count;
    }
    return got;
}

}  // namespace foundation
