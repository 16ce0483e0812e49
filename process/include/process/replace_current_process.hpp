#pragma once

#include <string>
#include <vector>

namespace process {

// Replaces the calling process by `program` (searched in PATH when it has no slash, as a spawn
// searches it: a file the system cannot execute is not run by a shell instead), which gets
// `program` and then `args` as its arguments and the current environment. Like a spawned child,
// the new image starts with default handling for every signal and an empty signal mask.
// Returns only by throwing foundation::SystemError, with the caller's signal handling as it was.
// Windows has no such call: there the program is started with the caller's standard handles,
// environment and nothing else inherited, in a job that ends it should the caller be ended, and
// the caller waits for it and exits with its exit code.
[[noreturn]] void replace_current_process(const std::string& program,
                                          const std::vector<std::string>& args);

}  // namespace process
