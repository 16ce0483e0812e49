// The POSIX backend's child: a pid that leads a session of its own (unless it stays in the
// caller's), reaped with waitpid when it is released, ended with SIGKILL to its process group;
// pipes from make_pipe, every one close-on-exec.
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "child_backend.hpp"
#include "environment_block.hpp"
#include "foundation/environment_variable.hpp"
#include "foundation/system_error.hpp"
#include "posix/drain_pipes.hpp"
#include "posix/spawn_process.hpp"
#include "posix/wait_for_child.hpp"
#include "process/pipe.hpp"
#include "program_search.hpp"

namespace process {
namespace {

class PosixProcess final : public OsProcess {
  public:
    PosixProcess(pid_t pid, bool leads_group) noexcept : pid_(pid), leads_group_(leads_group) {}
    PosixProcess(const PosixProcess&) = delete;
    PosixProcess& operator=(const PosixProcess&) = delete;
    // Released: its owner has waited for its exit, so the zombie goes at once.
    ~PosixProcess() override {
        if (!reaped_) {
            try {
                wait_for_child(pid_, false);
            } catch (const foundation::SystemError&) {  // NOLINT(bugprone-empty-catch)
                // Reaped by someone else: nothing is left to do.
            }
        }
    }

    ProcessId id() const noexcept override { return pid_; }

    bool wait_for_exit(std::optional<std::chrono::steady_clock::time_point> deadline) override {
        if (!deadline) {
            return has_exited(pid_, true);
        }
        if (*deadline <= std::chrono::steady_clock::now()) {
            return has_exited(pid_, false);
        }
        return wait_for_exit_until(pid_, *deadline);
    }

    // Left a zombie, so that its pid and its group's id stay its own until it is released.
    ExitStatus exit_status() override { return exited_child_status(pid_); }

    // The child leads a session of its own, and so a process group: the group takes whatever it
    // started and did not move out. Until the child is reaped its pid and the group's id cannot
    // be another's; once group_outlives_child has reaped it, only the group is ended, asked
    // straight after it was found to hold something, so its id still names it. A child in the
    // caller's group is ended alone.
    void kill() override {
        if (!leads_group_) {
            if (!reaped_ && ::kill(pid_, SIGKILL) != 0 && errno != ESRCH) {
                throw foundation::SystemError::last();
            }
            return;
        }
        const bool group_ended = ::kill(-pid_, SIGKILL) == 0 || errno == ESRCH;
        const int group_error = errno;
        if (!reaped_ && ::kill(pid_, SIGKILL) != 0 && errno != ESRCH) {
            throw foundation::SystemError::last();
        }
        if (!group_ended) {
            throw foundation::SystemError(group_error);
        }
    }

    // Reaped, the child leaves the group: anything still in it is what it started. Signal 0
    // only asks; a member that changed its user still counts. A child in the caller's group left
    // nothing of its own to end.
    bool group_outlives_child() override {
        if (!reaped_) {
            wait_for_child(pid_, true);
            reaped_ = true;
        }
        if (!leads_group_) {
            return false;
        }
        if (::kill(-pid_, 0) == 0 || errno == EPERM) {
            return true;
        }
        if (errno != ESRCH) {
            throw foundation::SystemError::last();
        }
        return false;
    }

  private:
    pid_t pid_;
    bool leads_group_;
    // Set once the list of running children has reaped it; read by the owner's release, which
    // comes after the list let go of it.
    bool reaped_ = false;
};

bool same_name(std::string_view first, std::string_view second) {
    return first == second;
}

// Built anew for each start, so the caller's own environment is only read, never changed.
std::vector<std::string> environment_block(const Command& command) {
    return apply_env_changes(foundation::environment_entries(), command.env_changes(), same_name);
}

}  // namespace

StartedChild start_child(const Command& command, StdinMode stdin_mode) {
    Pipe input;
    ChildStdin child_stdin;
    switch (stdin_mode) {
        case StdinMode::inherit:
            break;
        case StdinMode::null:
            child_stdin.source = ChildStdin::Source::null;
            break;
        case StdinMode::piped:
            input = make_pipe();
            child_stdin = ChildStdin{ChildStdin::Source::descriptor, input.read_end.get()};
            break;
    }
    Pipe output = make_pipe();
    Pipe error = make_pipe();
    std::vector<std::string> argv{command.program()};
    argv.insert(argv.end(), command.args().begin(), command.args().end());
    const pid_t pid = spawn_process(
        program_candidates(command.program(), foundation::environment_variable("PATH"),
                           posix_path_rules),
        argv, environment_block(command), child_stdin, output.write_end.get(),
        error.write_end.get(), command.own_group());
    return StartedChild{std::make_unique<PosixProcess>(pid, command.own_group()),
                        make_pipe_drain(std::move(input.write_end), std::move(output.read_end),
                                        std::move(error.read_end))};
}

int no_child_error() noexcept {
    return ECHILD;
}

ProcessId current_process_id() noexcept {
    return ::getpid();
}

}  // namespace process
