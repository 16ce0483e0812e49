#pragma once

// The children started through Command and not yet released, listed so that a time limit and
// an interrupt can end them, and what they started, whatever their owners are doing. A child is
// listed as it starts and taken off the list when its owner lets go of it, under one lock; until
// then its pid stays its own even after its exit (on POSIX it is reaped on release), so no one
// ends a pid or a group that is no longer the child's. What an exited child left in its group is
// ended once, then the child is taken off the list.

#include <chrono>
#include <optional>

#include "child_backend.hpp"

namespace process {

// Starts the child and lists it; with a time limit, the list's watchdog ends it with its group
// once it has run that long, or, when it has exited by then, whatever it left in its group
// (OsProcess::ended_at_time_limit then says so). After end_every_child a start waits for good:
// the program is ending.
StartedChild start_listed_child(const Command& command, StdinMode stdin_mode,
                                std::optional<std::chrono::milliseconds> time_limit);

// OsProcess::wait_for_exit, then the exit status; the child stays listed.
std::optional<ExitStatus> wait_for_exit_status(
    OsProcess& process, std::optional<std::chrono::steady_clock::time_point> deadline);

// Takes a child off the list: its owner lets go of it.
void unlist(OsProcess& process) noexcept;

}  // namespace process
