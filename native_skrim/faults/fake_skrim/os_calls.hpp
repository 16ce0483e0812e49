#pragma once

#include <optional>
#include <string_view>

#include "foundation/native_handle.hpp"
#include "process/process_id.hpp"

// What the fake asks of the system, defined by each platform's file (posix/, windows/).
namespace fake_skrim {

enum class StandardStream { input, output, error };

foundation::NativeHandle standard_stream(StandardStream stream);

// Appends the bytes to the file, made when missing, in one write at its end that no other append
// can come between (append mode on POSIX, a lock on Windows), so the lines of processes in
// parallel never mix. An error is dropped: nobody is left to tell.
void append_to_file(const char* path, std::string_view bytes);

// Ends the process as a kill from outside does, without an exit code of its own: by SIGKILL on
// POSIX. Windows gives every end a code; there it ends as a crash does, with
// STATUS_ACCESS_VIOLATION (0xc0000005).
[[noreturn]] void end_killed();

// Ends the process by the signal that ended the reference skrim (only POSIX has them).
[[noreturn]] void end_by_signal(int signal);

// The one argument with which this program is a holder (see start_holder) and nothing else.
inline constexpr std::string_view holder_argument = "--fake-skrim-holder";

// Starts a process that keeps this one's standard streams open and waits for ever, in this one's
// group (a POSIX process group, a Windows job), so that ending the group ends it too: a copy of
// this process on POSIX, this program started again with `holder_argument` on Windows. Its id,
// or empty when it could not be started.
std::optional<process::ProcessId> start_holder();

// Waits for ever, until the process is ended from outside.
[[noreturn]] void wait_for_ever();

}  // namespace fake_skrim
