#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "process/child.hpp"
#include "process/command.hpp"
#include "process/output.hpp"

namespace skrim_test {

// Starts `command` with its stdin bytes fed to a pipe and its outputs piped. The child is ended
// (killed and reaped) when it goes out of scope, as every process::Child is, so a test that
// fails early leaves no process behind.
process::Child start(const process::Command& command);

// Runs `command` to its end; one still running after `timeout` is killed (timed_out).
process::TimedOutput run(const process::Command& command,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Reads the child's outputs for `duration`, or until both ended.
void pump_for(process::Child& child, std::chrono::milliseconds duration);
// Reads until stdout holds `text` or `timeout` passed; true when found.
bool wait_for_stdout(process::Child& child, const std::string& text,
                     std::chrono::milliseconds timeout);
// Reads until stderr holds `text` or `timeout` passed; true when found.
bool wait_for_stderr(process::Child& child, const std::string& text,
                     std::chrono::milliseconds timeout);

// `command` run through `program` (setpriv, a shell, unshare): `program` gets `leading` and then
// the command's own program and arguments; the environment changes and stdin bytes stay.
process::Command run_through(const process::Command& command, std::string program,
                             const std::vector<std::string>& leading);

// `command` in a user namespace of its own that allows no inotify instance, as for a user who has
// used them all (Linux; /usr/bin/unshare).
process::Command without_inotify(const process::Command& command);
// Whether this process may make such a namespace (root, or unprivileged ones allowed).
bool can_go_without_inotify();

}  // namespace skrim_test
