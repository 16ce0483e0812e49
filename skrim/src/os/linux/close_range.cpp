#include <unistd.h>

#include "os/posix/posix_calls.hpp"

namespace skrim {

int close_descriptor_range(unsigned first, unsigned last) {
    // Linux 5.9 and glibc 2.34; an older kernel answers ENOSYS and the table is walked instead.
    return ::close_range(first, last, 0);
}

}  // namespace skrim
