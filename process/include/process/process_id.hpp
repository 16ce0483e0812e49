#pragma once

#include <cstdint>

namespace process {

// A process's number as the system gives it: a pid on POSIX, a process id on Windows.
using ProcessId = std::int64_t;

// The number of the calling process.
ProcessId current_process_id() noexcept;

}  // namespace process
