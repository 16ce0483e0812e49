#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "process/child.hpp"
#include "process/exit_status.hpp"
#include "process/output.hpp"

namespace process {

// How the child's standard input is connected when it is spawned.
enum class StdinMode { inherit, null, piped };

// Program, arguments, environment changes and standard-input bytes for one child process.
// The child inherits the caller's environment with the changes applied, for the child alone;
// on Windows a change replaces or removes the variable whatever the case of its name. A
// program named without a folder is looked for in each folder of PATH in turn (an empty entry
// is the current folder); on Windows a name without extension is tried with ".exe" too.
class Command {
  public:
    struct EnvChange {
        std::string name;
        std::optional<std::string> value;  // empty: removed
    };

    explicit Command(std::string program);

    Command& arg(std::string argument);
    Command& env(std::string name, std::string value);
    Command& env_remove(std::string name);
    Command& stdin_bytes(std::string bytes);
    // A child still running this long after its start is ended by force with everything it
    // started (Child::ended_at_time_limit then says so), whatever its owner is doing meanwhile;
    // a child that has exited by then, even one its owner has waited for, still has what it
    // left in its group ended. Its outputs are read for their end at most a second longer.
    // Without one, a child may run for ever.
    Command& time_limit(std::chrono::milliseconds limit);
    // The child stays in the caller's group (its POSIX process group and session, its Windows
    // job) instead of leading one of its own, so that whatever ends the caller's group ends the
    // child too: for a program that runs another in its own place. A forced end of the child
    // (kill, a time limit, an interrupt) then reaches the child alone, not what it started.
    Command& in_caller_group();

    const std::string& program() const noexcept { return program_; }
    const std::vector<std::string>& args() const noexcept { return args_; }
    // The changes in the order they were made; the child sees the last one of each name.
    const std::vector<EnvChange>& env_changes() const noexcept { return env_changes_; }
    // Empty when no bytes are set: run() then gives an empty input.
    const std::optional<std::string>& stdin_bytes() const noexcept { return stdin_bytes_; }
    const std::optional<std::chrono::milliseconds>& time_limit() const noexcept {
        return time_limit_;
    }
    // False once in_caller_group was asked for.
    bool own_group() const noexcept { return own_group_; }

    // Runs to completion, as spawn(StdinMode::piped) and Child::wait_with_output: feeds the
    // standard-input bytes (or gives an empty input) while stdout and stderr are drained at the
    // same time, and waits for the exit (ended at the time limit, when one is set). A write error
    // on standard input is no failure. Throws SystemError when the child cannot be started, its
    // outputs cannot be read or it cannot be waited for.
    Output run() const;

    // Starts the child with stdout and stderr piped and returns at once. With a piped stdin,
    // standard-input bytes that are set are fed to it as its outputs are read
    // (Child::feed_stdin); otherwise they are not used.
    // Throws SystemError when the child cannot be started.
    Child spawn(StdinMode stdin_mode = StdinMode::inherit) const;

  private:
    std::string program_;
    std::vector<std::string> args_;
    std::vector<EnvChange> env_changes_;
    std::optional<std::string> stdin_bytes_;
    std::optional<std::chrono::milliseconds> time_limit_;
    bool own_group_ = true;
};

}  // namespace process
