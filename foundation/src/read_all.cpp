/*
 * Builds whole-input reads in layers: read_all collects chunks from read_up_to, which fills each
 * one by repeated read_some calls.
 */
#include "foundation/read_all.hpp"

#include <array>
#include <limits>

#include "read_all_backend.hpp"

namespace foundation {

bool read_all(NativeHandle fd, std::string& bytes, std::size_t max_size) {
    std::array<char, 65536> buffer;
    std::size_t read_so_far = 0;
    for (;;) {
        const std::ptrdiff_t count = read_up_to(fd, buffer.data(), buffer.size());
        if (count < 0) {
            return false;
        }
        // Subtracting cannot wrap, as read_so_far never exceeds max_size. With a limit of 100000,
        // a first chunk of 65536 leaves 34464; a second of 40000 fails and is not appended.
        if (static_cast<std::size_t>(count) > max_size - read_so_far) {
            set_too_large_error();
            return false;
        }
        read_so_far += static_cast<std::size_t>(count);
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
        // A short chunk means the end. Input of exactly 65536 bytes takes another round, which
        // reads 0.
        if (static_cast<std::size_t>(count) < buffer.size()) {
            return true;
        }
    }
}

bool read_all(NativeHandle fd, std::string& bytes) {
    return read_all(fd, bytes, std::numeric_limits<std::size_t>::max());
}

std::ptrdiff_t read_up_to(NativeHandle fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const std::ptrdiff_t count = read_some(fd, buffer + got, size - got);
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    return static_cast<std::ptrdiff_t>(got);
}

}  // namespace foundation
