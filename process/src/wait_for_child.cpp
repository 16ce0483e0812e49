#include "wait_for_child.hpp"

#include <sys/wait.h>

#include <cerrno>

#include "foundation/system_error.hpp"

namespace process {

std::optional<ExitStatus> wait_for_child(pid_t pid, bool blocking) {
    int wait_status = 0;
    for (;;) {
        pid_t reaped = ::waitpid(pid, &wait_status, blocking ? 0 : WNOHANG);
        if (reaped == pid) {
            return ExitStatus::from_wait_status(wait_status);
        }
        if (reaped == 0) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            throw foundation::SystemError::last();
        }
    }
}

}  // namespace process
