#include <cerrno>

#include "os/posix/posix_calls.hpp"

namespace skrim {

int close_descriptor_range(unsigned, unsigned) {
    // POSIX has no such call: the descriptors open are walked instead.
    errno = ENOSYS;
    return -1;
}

}  // namespace skrim
