#include "process/pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "foundation/system_error.hpp"
#include "posix/standard_streams.hpp"

namespace process {

Pipe make_pipe() {
    ensure_standard_streams_open();
    int ends[2];
    // Without pipe2 the flag comes a moment after the pipe: a child that another thread spawns
    // in between still gets none of it, as spawn_process closes every descriptor above 2.
    if (::pipe(ends) != 0) {
        throw foundation::SystemError::last();
    }
    Pipe pipe{foundation::OwnedHandle(ends[0]), foundation::OwnedHandle(ends[1])};
    for (const int end : ends) {
        if (::fcntl(end, F_SETFD, FD_CLOEXEC) != 0) {
            throw foundation::SystemError::last();
        }
    }
    return pipe;
}

}  // namespace process
