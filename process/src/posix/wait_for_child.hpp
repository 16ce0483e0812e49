#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

#include "foundation/owned_handle.hpp"
#include "process/exit_status.hpp"

namespace process {

// Reaps the child: blocks until it exits, or, when blocking is false, returns empty while it
// still runs. Retries on EINTR; throws SystemError otherwise.
std::optional<ExitStatus> wait_for_child(pid_t pid, bool blocking);

// A descriptor that becomes readable when the child exits: a pidfd on Linux (linux/), invalid
// where the kernel (before 5.3) or a seccomp filter refuses pidfd_open and on the other
// systems (posix/), where the waits probe instead.
foundation::OwnedHandle open_exit_watch(pid_t pid);

// How a wait with a deadline learns of the exit: sleeping on a pidfd, or, where pidfd_open is
// unavailable (kernels before 5.3, seccomp filters), probing with waitpid at short intervals.
enum class ExitWatch { pidfd_or_probes, probes };

// The status of a child that has exited, leaving it unreaped, so that its pid stays its own.
// Retries on EINTR; throws SystemError otherwise.
ExitStatus exited_child_status(pid_t pid);

// Whether the child has exited, leaving it unreaped so that its pid stays its own: blocks until
// it has when blocking is true. Retries on EINTR; throws SystemError otherwise.
bool has_exited(pid_t pid, bool blocking);

// Waits until the child exits before `deadline` (true; it is left unreaped), or the deadline
// (false). Throws SystemError.
bool wait_for_exit_until(pid_t pid, std::chrono::steady_clock::time_point deadline,
                         ExitWatch watch = ExitWatch::pidfd_or_probes);

}  // namespace process
