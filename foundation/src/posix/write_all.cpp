/*
 * Sends a whole byte string to a descriptor, however many writes that takes. Both overloads run
 * the same loop, and the shorter one drops the count. The view shrinks from the front as the count
 * grows, so together they still make up the original size.
 */
#include "foundation/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace foundation {

Result<void> write_all(NativeHandle fd, std::string_view bytes) noexcept {
    std::size_t written = 0;
    return write_all(fd, bytes, written);
}

Result<void> write_all(NativeHandle fd, std::string_view bytes, std::size_t& written) noexcept {
    // Reset before anything can fail, so the caller's old value never shows. Empty input succeeds
    // without a system call.
    written = 0;
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A non-blocking descriptor, such as an output inherited from a caller that set
                // O_NONBLOCK: wait until it takes more.
                pollfd waiter{fd, POLLOUT, 0};
                if (::poll(&waiter, 1, -1) < 0 && errno != EINTR) {
                    return ErrorCode::last();
                }
                continue;
            }
            return ErrorCode::last();
        }
        // After a write of 4 out of 10 bytes, 6 remain and written is 4.
        bytes.remove_prefix(static_cast<std::size_t>(count));
        written += static_cast<std::size_t>(count);
    }
    return {};
}

}  // namespace foundation
