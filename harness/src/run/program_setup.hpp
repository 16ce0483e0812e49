#pragma once

namespace harness {

// What a test program sets up for itself before its first test, each platform its own way
// (posix/, windows/). On POSIX a write to a pipe whose reader left early fails with EPIPE
// instead of killing the run (SIGPIPE ignored, unless the program handles it itself). On
// Windows standard output and error are binary, so the report has the bytes it has on Linux
// (no CR before each line feed), and a crash ends the program at once instead of waiting on a
// dialog; children inherit that.
void set_up_program() noexcept;

// Whether standard output is a terminal, where colour is the default.
bool stdout_is_terminal() noexcept;

}  // namespace harness
