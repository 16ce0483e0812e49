/*
 * Starts and watches child processes for the tests, on top of the process library. Waits are given
 * as durations and turned into steady_clock deadlines, which a change of the system time does not
 * move. A command can also be rebuilt to run behind another program, which is how one is run
 * without inotify.
 */
#include "child_process.hpp"

namespace skrim_test {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

process::Child start(const process::Command& command) {
    return command.spawn(process::StdinMode::piped);
}

process::TimedOutput run(const process::Command& command, std::chrono::milliseconds timeout) {
    return start(command).wait_with_output_or_kill(timeout);
}

void pump_for(process::Child& child, std::chrono::milliseconds duration) {
    child.read_output_until(Clock::now() + duration);
}

bool wait_for_stdout(process::Child& child, const std::string& text,
                     std::chrono::milliseconds timeout) {
    auto holds_text = [&text](const std::string& stdout_bytes,
                              const std::string& /*stderr_bytes*/) {
        return stdout_bytes.find(text) != std::string::npos;
    };
    child.read_output_until(Clock::now() + timeout, holds_text);
    // Judged on all the output so far, so the answer is the same whether the reading ended by a
    // match, the deadline or the end of the output.
    return holds_text(child.stdout_so_far(), child.stderr_so_far());
}

bool wait_for_stderr(process::Child& child, const std::string& text,
                     std::chrono::milliseconds timeout) {
    return child.read_until_stderr_contains(text, Clock::now() + timeout);
}

process::Command run_through(const process::Command& command, std::string program,
                             const std::vector<std::string>& leading) {
    process::Command through(std::move(program));
    for (const std::string& arg : leading) {
        through.arg(arg);
    }
    through.arg(command.program());
    for (const std::string& arg : command.args()) {
        through.arg(arg);
    }
    for (const process::Command::EnvChange& change : command.env_changes()) {
        // A change without a value stands for removing the variable, and must stay a removal in
        // the new command.
        if (change.value) {
            through.env(change.name, *change.value);
        } else {
            through.env_remove(change.name);
        }
    }
    if (command.stdin_bytes()) {
        through.stdin_bytes(*command.stdin_bytes());
    }
    return through;
}

// The first argument after the script becomes $0 and the rest "$@": for /bin/echo hi the shell
// ends in exec /bin/echo hi. If the limit cannot be set, && keeps the command from running at all.
process::Command without_inotify(const process::Command& command) {
    return run_through(command, "/usr/bin/unshare",
                       {"--user", "--map-root-user", "/bin/sh", "-c",
                        R"(echo 0 >/proc/sys/user/max_inotify_instances && exec "$0" "$@")"});
}

// Finds out by trying: /bin/true exits with 0 only if the namespace was made and the limit
// written.
bool can_go_without_inotify() {
    return run(without_inotify(process::Command("/bin/true")), std::chrono::seconds(10))
               .output.status.code == 0;
}

}  // namespace skrim_test
