#pragma once

#include <sys/types.h>

#include <optional>

#include "foundation/file_descriptor.hpp"
#include "process/exit_status.hpp"

namespace process {

struct Output;

// A started child process with piped stdout and stderr. Releasing it closes the pipes but
// neither kills nor waits for the child: a child left behind runs on by itself.
class Child {
  public:
    Child(pid_t pid, foundation::FileDescriptor stdin_pipe, foundation::FileDescriptor stdout_pipe,
          foundation::FileDescriptor stderr_pipe) noexcept;
    // A moved-from child holds no process: its operations throw instead of touching pid -1.
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() = default;

    pid_t pid() const noexcept { return pid_; }

    // Closes a piped stdin, reads stdout and stderr to their ends at the same time, then waits
    // for the exit.
    // Throws SystemError when waiting fails.
    Output wait_with_output();
    // Closes a piped stdin, then blocks until the child has exited. Throws SystemError.
    ExitStatus wait();
    // Non-blocking exit probe: the status once exited, empty while running. Throws SystemError.
    std::optional<ExitStatus> try_wait();
    // Forced termination (SIGKILL); a child already reaped is left alone. Throws SystemError.
    void kill();

    // Moves the read end of the stdout pipe to the caller; empty when already taken.
    std::optional<foundation::FileDescriptor> take_stdout();
    std::optional<foundation::FileDescriptor> take_stderr();
    std::optional<foundation::FileDescriptor> take_stdin();

  private:
    pid_t pid_;
    std::optional<ExitStatus> status_;  // set once the child is reaped
    foundation::FileDescriptor stdin_;
    foundation::FileDescriptor stdout_;
    foundation::FileDescriptor stderr_;
};

}  // namespace process
