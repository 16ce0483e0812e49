#include "process/child.hpp"

#include <utility>

#include "child_backend.hpp"
#include "foundation/system_error.hpp"
#include "running_children.hpp"

namespace process {
namespace {

constexpr std::chrono::milliseconds kill_grace(100);
// How long past its time limit the outputs of a child ended then are read for their end: only a
// process that left the child's group can hold them longer.
constexpr std::chrono::seconds time_limit_grace(1);

}  // namespace

Child::Child(std::unique_ptr<OsProcess> process, std::unique_ptr<PipeDrain> pipes) noexcept
    : process_(std::move(process)), pipes_(std::move(pipes)) {}

Child::Child(Child&& running, foundation::OwnedHandle stdout_pipe,
             foundation::OwnedHandle stderr_pipe)
    : process_(std::move(running.process_)), status_(std::exchange(running.status_, {})) {
    std::optional<foundation::OwnedHandle> stdin_pipe = running.take_stdin();
    pipes_ = make_pipe_drain(stdin_pipe ? std::move(*stdin_pipe) : foundation::OwnedHandle(),
                             std::move(stdout_pipe), std::move(stderr_pipe));
    running.pipes_.reset();
}

Child::Child(Child&& other) noexcept
    : process_(std::move(other.process_)),
      status_(std::exchange(other.status_, std::nullopt)),
      pipes_(std::move(other.pipes_)) {}

Child::~Child() {
    end_if_running();
    if (process_) {
        unlist(*process_);
    }
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        end_if_running();
        if (process_) {
            unlist(*process_);
        }
        process_ = std::move(other.process_);
        status_ = std::exchange(other.status_, std::nullopt);
        pipes_ = std::move(other.pipes_);
    }
    return *this;
}

void Child::end_if_running() noexcept {
    if (!process_ || status_) {
        return;
    }
    try {
        process_->kill();
        status_ = wait_for_exit_status(*process_, std::nullopt);
    } catch (const foundation::SystemError&) {  // NOLINT(bugprone-empty-catch)
        // Nothing is left to end: it was reaped by someone else.
    }
}

ProcessId Child::pid() const noexcept {
    return process_ ? process_->id() : 0;
}

bool Child::ended_at_time_limit() const noexcept {
    return process_ && process_->ended_at_time_limit;
}

OsProcess& Child::process() const {
    if (!process_) {
        throw foundation::SystemError(no_child_error());
    }
    return *process_;
}

PipeDrain& Child::pipes() {
    if (!pipes_) {
        pipes_ = make_pipe_drain({}, {}, {});
    }
    return *pipes_;
}

void Child::close_stdin() noexcept {
    if (pipes_) {
        pipes_->close_input();
    }
}

void Child::feed_stdin(std::string bytes) {
    pipes().feed(std::move(bytes));
}

bool Child::read_output_until(std::chrono::steady_clock::time_point deadline,
                              const OutputCheck& check) {
    if (!check) {
        return pipes().read_until(deadline);
    }
    return pipes().read_until(deadline, [&check](const DrainedBytes& bytes) {
        return check(bytes.stdout_bytes, bytes.stderr_bytes);
    });
}

bool Child::read_until_stderr_contains(std::string_view text,
                                       std::chrono::steady_clock::time_point deadline) {
    auto holds_text = [text](const std::string& /*stdout_bytes*/, const std::string& stderr_bytes) {
        return stderr_bytes.find(text) != std::string::npos;
    };
    read_output_until(deadline, holds_text);
    return holds_text(stdout_so_far(), stderr_so_far());
}

const std::string& Child::stdout_so_far() const noexcept {
    static const std::string nothing;
    return pipes_ ? pipes_->bytes().stdout_bytes : nothing;
}

const std::string& Child::stderr_so_far() const noexcept {
    static const std::string nothing;
    return pipes_ ? pipes_->bytes().stderr_bytes : nothing;
}

Output Child::wait_with_output() {
    PipeDrain& drain = pipes();
    drain.end_input();  // a child waiting for more input would never end; queued bytes still go in
    std::optional<std::chrono::steady_clock::time_point> give_up;
    if (process_ && process_->time_limit_end) {
        give_up = *process_->time_limit_end + time_limit_grace;
    }
    if (!drain.read_until(give_up)) {
        // Ended at its time limit, yet something outside its group holds the outputs.
        drain.take_stdout();
        drain.take_stderr();
    }
    close_stdin();
    DrainedBytes drained = drain.take_bytes();
    if (drained.read_error != 0) {
        throw foundation::SystemError(drained.read_error);
    }
    ExitStatus status = wait();
    return Output{status, std::move(drained.stdout_bytes), std::move(drained.stderr_bytes)};
}

ExitStatus Child::wait() {
    close_stdin();
    if (!status_) {
        status_ = wait_for_exit_status(process(), std::nullopt);
    }
    return *status_;
}

std::optional<ExitStatus> Child::try_wait() {
    if (!status_) {
        status_ = wait_for_exit_status(process(), std::chrono::steady_clock::time_point::min());
    }
    return status_;
}

void Child::kill() {
    // Once its exit is seen it is left alone: its time limit may have reaped it already, and
    // then its pid may be another's.
    if (!status_) {
        process().kill();
    }
}

std::optional<ExitStatus> Child::wait_until(std::chrono::steady_clock::time_point deadline) {
    close_stdin();
    if (!status_) {
        status_ = wait_for_exit_status(process(), deadline);
    }
    return status_;
}

ExitStatus Child::kill_and_wait() {
    kill();
    return wait();
}

TimedOutput Child::wait_with_output_or_kill(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    PipeDrain& drain = pipes();
    drain.end_input();  // queued stdin bytes still go in while the outputs are read
    std::optional<ExitStatus> status;
    if (drain.read_until(deadline)) {
        status = wait_until(deadline);
    }
    bool timed_out = !status;
    if (timed_out) {
        status = kill_and_wait();
        // Once reaped the child holds no pipe end: what it wrote is read at once. The grace
        // bounds only a descendant that kept a pipe open.
        drain.read_until(std::chrono::steady_clock::now() + kill_grace);
    }
    DrainedBytes drained = drain.take_bytes();
    return TimedOutput{
        Output{*status, std::move(drained.stdout_bytes), std::move(drained.stderr_bytes)},
        timed_out};
}

std::optional<foundation::OwnedHandle> Child::take_stdout() {
    return pipes().take_stdout();
}
std::optional<foundation::OwnedHandle> Child::take_stderr() {
    return pipes().take_stderr();
}
std::optional<foundation::OwnedHandle> Child::take_stdin() {
    return pipes().take_stdin();
}

}  // namespace process
