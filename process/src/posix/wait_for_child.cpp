/*
 * Waits on one child through waitpid, waitid and poll, retrying calls that a signal interrupts.
 * Only wait_for_child reaps; the other waits pass WNOWAIT, so the zombie keeps its pid from naming
 * another process. After wait_for_exit_until returns true, the child therefore still has to be
 * reaped.
 */
#include "posix/wait_for_child.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "foundation/deadline.hpp"
#include "foundation/owned_handle.hpp"
#include "foundation/system_error.hpp"
#include "posix/poll_timeout.hpp"
#include "posix/wait_status.hpp"

namespace process {

std::optional<ExitStatus> wait_for_child(pid_t pid, bool blocking) {
    int wait_status = 0;
    for (;;) {
        pid_t reaped = ::waitpid(pid, &wait_status, blocking ? 0 : WNOHANG);
        if (reaped == pid) {
            return exit_status_from_wait_status(wait_status);
        }
        // Only WNOHANG gives 0, for a child still running.
        if (reaped == 0) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            throw foundation::SystemError::last();
        }
    }
}

bool has_exited(pid_t pid, bool blocking) {
    for (;;) {
        siginfo_t info{};
        // si_pid stays 0 while the child runs (WNOHANG).
        if (::waitid(P_PID, static_cast<id_t>(pid), &info,
                     WEXITED | WNOWAIT | (blocking ? 0 : WNOHANG)) == 0) {
            return info.si_pid != 0;
        }
        if (errno != EINTR) {
            throw foundation::SystemError::last();
        }
    }
}

ExitStatus exited_child_status(pid_t pid) {
    for (;;) {
        siginfo_t info{};
        // Without WNOHANG this blocks if the child is still running.
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0) {
            return exit_status_from_child_info(info.si_code, info.si_status);
        }
        if (errno != EINTR) {
            throw foundation::SystemError::last();
        }
    }
}

bool wait_for_exit_until(pid_t pid, std::chrono::steady_clock::time_point deadline,
                         ExitWatch watch) {
    // Looked at before the deadline, so an exited child gives true even when the deadline has
    // passed.
    if (has_exited(pid, false)) {
        return true;
    }
    foundation::OwnedHandle exit_watch;
    if (watch == ExitWatch::pidfd_or_probes) {
        exit_watch = open_exit_watch(pid);
    }
    // Without a pidfd: probes that start at once and back off to 10 ms.
    std::chrono::milliseconds probe_interval(1);
    for (;;) {
        if (exit_watch.valid()) {
            pollfd watched{exit_watch.get(), POLLIN, 0};
            // A timeout or EINTR falls through to the check below; the next pass computes the
            // timeout afresh, so signals don't lengthen the wait.
            if (::poll(&watched, 1, poll_timeout(deadline)) < 0 && errno != EINTR) {
                throw foundation::SystemError::last();
            }
        } else {
            // Never past the deadline: with 5 ms left the sleeps are about 1, 2 and 2 ms.
            std::this_thread::sleep_for(std::min(probe_interval, foundation::time_left(deadline)));
            probe_interval = std::min(probe_interval * 2, std::chrono::milliseconds(10));
        }
        // Checked before the clock, so an exit during the last sleep still counts.
        if (has_exited(pid, false)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
    }
}

}  // namespace process
