/*
 * Plugs closed descriptors among 0, 1 and 2 with /dev/null; call_once makes concurrent first
 * callers wait until that is done.
 */
#include "posix/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace process {

void ensure_standard_streams_open() noexcept {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int fd = 0; fd <= 2; ++fd) {
            if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
                continue;
            }
            // Not close-on-exec: this stands in for a standard stream.
            int opened = ::open("/dev/null", O_RDWR);
            // open hands out the lowest free number, normally fd itself, which must then stay
            // open.
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
    });
}

}  // namespace process
