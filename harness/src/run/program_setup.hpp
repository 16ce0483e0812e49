#pragma once

namespace harness {

// What a test program sets up for itself before its first test, each platform its own way
// (posix/, windows/). On POSIX a write to a pipe whose reader left early fails with EPIPE
// instead of killing the run (SIGPIPE ignored, unless the program handles it itself). On
// Windows standard output and error are binary, so the report has the bytes it has on Linux
// (no CR before each line feed), and a crash ends the program at once instead of waiting on a
// dialog; children inherit that.
void set_up_program() noexcept;

// Called before any other thread of the program starts. An interrupt (SIGINT, SIGTERM or SIGHUP
// whose handling is the default; on Windows Ctrl-C or Ctrl-Break) then stops the standard
// streams, calls `clean_up` on a thread of its own and ends the program as the interrupt would
// have ended it: on POSIX the signal is raised again with its default handling, on Windows the
// exit code is STATUS_CONTROL_C_EXIT. On POSIX the signals stay blocked in every thread but the
// one that waits for them; children get an empty mask from whoever starts them.
void end_on_interrupt(void (*clean_up)() noexcept);

// Whether standard output is a terminal, where colour is the default.
bool stdout_is_terminal() noexcept;

}  // namespace harness
