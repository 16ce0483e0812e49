#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace process {

// Where the child's standard input comes from.
struct ChildStdin {
    enum class Source { inherit, null, descriptor } source = Source::inherit;
    int fd = -1;  // for Source::descriptor
};

// Starts the first of `candidates` (program_search.hpp) that the system executes, as execvp
// tries them: a missing one is skipped, a denied one remembered. It gets `argv` (the program as
// named first) and the complete environment block, default handling for every signal, an empty
// signal mask, stdin as given, stdout_fd and stderr_fd as its outputs, no other descriptor, and,
// with `own_session`, a session of its own (whose process group takes what it starts, so it can
// be ended with them; where posix_spawn cannot make a session, a process group of its own);
// without, the caller's process group and session.
// Throws SystemError with the error of the failed start (ENOENT for a missing program).
//
// Each POSIX system starts it its own way: posix_spawn where it can keep every descriptor above
// 2 out of the child (glibc 2.34 and newer, macOS), a vforked child that closes them itself
// elsewhere.
pid_t spawn_process(const std::vector<std::string>& candidates,
                    const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment, ChildStdin stdin_source,
                    int stdout_fd, int stderr_fd, bool own_session);

// The pointers execve takes: each string's, then a null one.
std::vector<char*> null_terminated(const std::vector<std::string>& strings);

}  // namespace process
