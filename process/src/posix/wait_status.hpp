#pragma once

#include "process/exit_status.hpp"

namespace process {

// The status of a child as waitpid reports it.
ExitStatus exit_status_from_wait_status(int wait_status);

// The status of a child as waitid reports it: si_code (CLD_EXITED, CLD_KILLED, CLD_DUMPED) and
// si_status.
ExitStatus exit_status_from_child_info(int child_code, int child_status);

}  // namespace process
