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

// Starts program (searched in PATH when it has no slash) with the given arguments and the
// complete environment block. The child gets default handling for every signal, an empty
// signal mask, stdin as given, stdout_fd and stderr_fd as its outputs, and no other descriptor.
// Throws SystemError with the error of the failed start (ENOENT for a missing program).
pid_t spawn_process(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& environment, ChildStdin stdin_source,
                    int stdout_fd, int stderr_fd);

}  // namespace process
