#pragma once

#include <optional>
#include <string>

namespace process {

// How a child ended: with an exit code, or killed by a signal (POSIX only: a Windows process
// always ends with a code, its 32 bits kept as they are, so 0xC0000005 reads as a negative int).
struct ExitStatus {
    std::optional<int> code;  // empty when the child ended without one
    int signal = 0;           // the terminating signal when there is no code
    bool core_dumped = false;

    bool success() const noexcept { return code == 0; }
    // The exit code, or -1 when the child ended without one.
    int code_or_minus_one() const noexcept { return code.value_or(-1); }
    // "exit status: 1" or "signal: 9 (SIGKILL)", with " (core dumped)" when so; on Windows
    // "exit code: 1", in lowercase hex when the top bit is set ("exit code: 0xc0000005").
    std::string to_string() const;
};

}  // namespace process
