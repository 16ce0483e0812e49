/*
 * Makes a pipe with both ends close-on-exec from birth.
 */
#include "process/pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "foundation/system_error.hpp"
#include "posix/standard_streams.hpp"

namespace process {

Pipe make_pipe() {
    // Done first, since pipe2 takes the lowest free numbers, which could otherwise be 0, 1 or 2.
    ensure_standard_streams_open();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw foundation::SystemError::last();
    }
    return Pipe{foundation::OwnedHandle(ends[0]), foundation::OwnedHandle(ends[1])};
}

}  // namespace process
