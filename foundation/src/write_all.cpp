/*
 * Sends a whole byte range to a descriptor by calling write on whatever is left, since one call
 * may take only part; EINTR retries, other errors return false.
 */
#include "foundation/write_all.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace foundation {

bool write_all(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace foundation
