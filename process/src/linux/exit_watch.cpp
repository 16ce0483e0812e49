#include <sys/syscall.h>
#include <unistd.h>

#include "posix/wait_for_child.hpp"

namespace process {

foundation::OwnedHandle open_exit_watch(pid_t pid) {
#if defined(SYS_pidfd_open)
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        // pidfd_open makes its descriptor close-on-exec.
        return foundation::OwnedHandle(static_cast<int>(fd));
    }
#else
    (void)pid;  // headers older than the call: the waits probe
#endif
    return {};
}

}  // namespace process
