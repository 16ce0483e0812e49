#pragma once

// The children started through Command and not yet reaped, listed so that a time limit and an
// interrupt can end them whatever their owners are doing. A child is listed as it starts and
// taken off the list in the same step that reaps it, under one lock, so no one ends a pid or a
// group that is no longer the child's.

#include <chrono>
#include <optional>

#include "child_backend.hpp"

namespace process {

// Starts the child and lists it; with a time limit, the list's watchdog ends it with its group
// once it has run that long (OsProcess::ended_at_time_limit then says so). After
// end_every_child a start waits for good: the program is ending.
StartedChild start_listed_child(const Command& command, StdinMode stdin_mode,
                                std::optional<std::chrono::milliseconds> time_limit);

// OsProcess::wait_for_exit, then the reap, which takes the child off the list.
std::optional<ExitStatus> wait_and_unlist(
    OsProcess& process, std::optional<std::chrono::steady_clock::time_point> deadline);

// Takes a child off the list without reaping it: its owner lets go of a child it could not reap.
void unlist(OsProcess& process) noexcept;

}  // namespace process
