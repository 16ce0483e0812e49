#pragma once

#include "process/exit_status.hpp"

namespace process {

// The status of a child as waitpid reports it.
ExitStatus exit_status_from_wait_status(int wait_status);

}  // namespace process
