#include "foundation/read_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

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
            errno = EFBIG;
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
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0) {
            return count;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd waiter{fd, POLLIN, 0};
            if (::poll(&waiter, 1, -1) < 0 && errno != EINTR) {
                return -1;
            }
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

bool read_exactly_at(NativeHandle fd, char* buffer, std::size_t size, std::int64_t offset) {
    while (size > 0) {
        const ssize_t count = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (count == 0) {
            errno = EIO;  // shorter than the caller knows it to be: as good as unreadable
            return false;
        }
        buffer += count;
        size -= static_cast<std::size_t>(count);
        offset += count;
    }
    return true;
}

}  // namespace foundation
