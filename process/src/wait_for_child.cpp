#include "wait_for_child.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "foundation/deadline.hpp"
#include "foundation/file_descriptor.hpp"
#include "foundation/platform.hpp"
#include "foundation/system_error.hpp"
#include "poll_timeout.hpp"

#if NATIVE_SKRIM_LINUX_CALLS
#include <sys/syscall.h>
#endif

namespace process {
namespace {

// A descriptor that becomes readable when the child exits; invalid where the kernel (before
// 5.3) or a seccomp filter refuses pidfd_open, and off Linux, where the waits probe instead.
foundation::FileDescriptor open_pidfd(pid_t pid) {
#if NATIVE_SKRIM_LINUX_CALLS && defined(SYS_pidfd_open)
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        // pidfd_open makes its descriptor close-on-exec.
        return foundation::FileDescriptor(static_cast<int>(fd));
    }
#else
    (void)pid;
#endif
    return {};
}

}  // namespace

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

std::optional<ExitStatus> wait_for_child_until(pid_t pid,
                                               std::chrono::steady_clock::time_point deadline,
                                               ExitWatch watch) {
    if (auto status = wait_for_child(pid, false)) {
        return status;
    }
    foundation::FileDescriptor exit_watch;
    if (watch == ExitWatch::pidfd_or_probes) {
        exit_watch = open_pidfd(pid);
    }
    // Without a pidfd: probes that start at once and back off to 10 ms.
    std::chrono::milliseconds probe_interval(1);
    for (;;) {
        if (exit_watch.valid()) {
            pollfd watched{exit_watch.get(), POLLIN, 0};
            if (::poll(&watched, 1, poll_timeout(deadline)) < 0 && errno != EINTR) {
                throw foundation::SystemError::last();
            }
        } else {
            std::this_thread::sleep_for(std::min(probe_interval, foundation::time_left(deadline)));
            probe_interval = std::min(probe_interval * 2, std::chrono::milliseconds(10));
        }
        if (auto status = wait_for_child(pid, false)) {
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
    }
}

}  // namespace process
