#pragma once

#include <string>

#include "process/exit_status.hpp"

namespace process {

// What a finished run keeps.
struct Output {
    ExitStatus status;
    std::string stdout_bytes;
    std::string stderr_bytes;
};

}  // namespace process
