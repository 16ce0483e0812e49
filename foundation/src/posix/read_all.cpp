/*
 * Reads from descriptors with POSIX calls and hides interruptions from the caller. read_some
 * returns whatever one successful read delivers, while read_exactly_at repeats pread until the
 * whole range is in the buffer. pread leaves the descriptor's own file position alone.
 */
#include "foundation/read_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace foundation {

Result<std::size_t> read_some(NativeHandle fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Waits without a time limit, then reads again. The events poll reports are not
            // examined: an end or an error shows in that next read.
            pollfd waiter{fd, POLLIN, 0};
            if (::poll(&waiter, 1, -1) < 0 && errno != EINTR) {
                return ErrorCode::last();
            }
        } else if (errno != EINTR) {
            return ErrorCode::last();
        }
    }
}

Result<void> read_exactly_at(NativeHandle fd, char* buffer, std::size_t size, std::int64_t offset) {
    while (size > 0) {
        const ssize_t count = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ErrorCode::last();
        }
        if (count == 0) {
            // Shorter than the caller knows it to be: as good as unreadable.
            return ErrorCode::of(Failure::ended_early);
        }
        // All three move together: of 100 bytes wanted at offset 40, a first read of 60 leaves 40
        // wanted at offset 100.
        buffer += count;
        size -= static_cast<std::size_t>(count);
        offset += count;
    }
    return {};
}

}  // namespace foundation
