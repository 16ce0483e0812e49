#pragma once

#include <sys/types.h>

#include <optional>

#include "process/exit_status.hpp"

namespace process {

// Reaps the child: blocks until it exits, or, when blocking is false, returns empty while it
// still runs. Retries on EINTR; throws SystemError otherwise.
std::optional<ExitStatus> wait_for_child(pid_t pid, bool blocking);

}  // namespace process
