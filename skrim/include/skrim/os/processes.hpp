#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "skrim/os/native_handle.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

// Readies this process for a command: a reader that goes away gives a write error instead of
// ending the process, a closed standard stream is held by the null device (so no file opened
// later takes its place), and what is created is private whatever the caller's umask.
Result<void> prepare_process() noexcept;

long long current_process_id() noexcept;
// The process that started this one: the owner of a perch it registers.
long long parent_process_id() noexcept;

// When the process `pid` started, in the system's own units, so that a later process given the
// same id is told apart from it; 0 where the system is not asked or cannot tell. POSIX gives 0:
// there a record keeps the six members it always had.
long long process_start_time(long long pid) noexcept;
// The start process_start_time gives where the system tells that no process has the id (it was
// gone before its start could be read): no process has it, so that none given the id later is
// taken for the one recorded.
inline constexpr long long start_of_no_process = -1;

// Whether the process `pid` is alive (it exists, ours or not). Ids that cannot name one process
// are not. With `started` (not 0) a process of that id that started at another time is another
// process, and the one recorded is gone.
bool process_alive(long long pid, long long started = 0) noexcept;

// The pid namespace of this process as text; nothing where there are none or it cannot be told.
// A pid means something only in its own namespace.
const std::optional<std::string>& own_pid_namespace();

// When this boot began, in nanoseconds of the wall clock: the wall clock less the time since boot.
long long boot_time_ns() noexcept;

// The wall clock: nanoseconds since the epoch, read from the system as a 64-bit count that goes on
// past January 2038, where a 32-bit system's std::chrono::system_clock may not (Debian 12's 32-bit
// libstdc++ reads it through the 32-bit clock_gettime).
std::int64_t wall_clock_ns() noexcept;

// Runs `work` in a process of its own that nobody waits for: its own session, its standard
// streams on the null device, no open file of this one but `keep`. True in this process once it
// started; false when no process can be had (nothing ran).
bool run_detached(const std::function<void()>& work, std::initializer_list<NativeHandle> keep);

}  // namespace skrim
