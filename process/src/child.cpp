#include "process/child.hpp"

#include <cerrno>
#include <csignal>
#include <utility>

#include "drain_pipes.hpp"
#include "foundation/system_error.hpp"
#include "process/command.hpp"
#include "wait_for_child.hpp"

namespace process {
namespace {

std::optional<foundation::FileDescriptor> take(foundation::FileDescriptor& fd) {
    if (!fd.valid()) {
        return std::nullopt;
    }
    return std::move(fd);
}

}  // namespace

Child::Child(pid_t pid, foundation::FileDescriptor stdin_pipe,
             foundation::FileDescriptor stdout_pipe,
             foundation::FileDescriptor stderr_pipe) noexcept
    : pid_(pid),
      stdin_(std::move(stdin_pipe)),
      stdout_(std::move(stdout_pipe)),
      stderr_(std::move(stderr_pipe)) {}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      status_(std::exchange(other.status_, std::nullopt)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        pid_ = std::exchange(other.pid_, -1);
        status_ = std::exchange(other.status_, std::nullopt);
        stdin_ = std::move(other.stdin_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
    }
    return *this;
}

Output Child::wait_with_output() {
    stdin_.close();  // a child waiting for more input would never end
    DrainedBytes drained = drain_pipes(std::move(stdout_), std::move(stderr_));
    ExitStatus status = wait();
    return Output{status, std::move(drained.stdout_bytes), std::move(drained.stderr_bytes)};
}

ExitStatus Child::wait() {
    stdin_.close();
    if (!status_) {
        if (pid_ <= 0) {
            throw foundation::SystemError(ECHILD);
        }
        status_ = wait_for_child(pid_, true);
    }
    return *status_;
}

std::optional<ExitStatus> Child::try_wait() {
    if (!status_) {
        if (pid_ <= 0) {
            throw foundation::SystemError(ECHILD);
        }
        status_ = wait_for_child(pid_, false);
    }
    return status_;
}

void Child::kill() {
    // Once reaped, the process id may already belong to another process.
    if (status_) {
        return;
    }
    if (pid_ <= 0) {
        throw foundation::SystemError(ESRCH);
    }
    if (::kill(pid_, SIGKILL) != 0 && errno != ESRCH) {
        throw foundation::SystemError::last();
    }
}

std::optional<foundation::FileDescriptor> Child::take_stdout() {
    return take(stdout_);
}
std::optional<foundation::FileDescriptor> Child::take_stderr() {
    return take(stderr_);
}
std::optional<foundation::FileDescriptor> Child::take_stdin() {
    return take(stdin_);
}

}  // namespace process
