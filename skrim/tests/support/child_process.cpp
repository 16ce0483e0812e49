#include "child_process.hpp"

#include "process/command.hpp"

namespace skrim_test {
namespace {

using Clock = std::chrono::steady_clock;

process::Child start(const Invocation& invocation) {
    process::Command command(invocation.program);
    for (const std::string& arg : invocation.args) {
        command.arg(arg);
    }
    // A variable both removed and set is set: the test asked for it on top of the defaults.
    for (const std::string& name : invocation.unset_env) {
        command.env_remove(name);
    }
    for (const auto& [name, value] : invocation.set_env) {
        command.env(name, value);
    }
    return command.stdin_bytes(invocation.stdin_bytes).spawn(process::StdinMode::piped);
}

}  // namespace

ChildProcess::ChildProcess(const Invocation& invocation) : child_(start(invocation)) {}

ChildProcess::~ChildProcess() {
    if (child_.pid() <= 0) {
        return;  // moved from
    }
    try {
        child_.kill_and_wait();
    } catch (const std::exception&) {
        // Nothing left to end.
    }
}

void ChildProcess::pump_for(std::chrono::milliseconds duration) {
    child_.read_output_until(Clock::now() + duration);
}

bool ChildProcess::wait_for_err(const std::string& text, std::chrono::milliseconds timeout) {
    return child_.read_until_stderr_contains(text, Clock::now() + timeout);
}

bool ChildProcess::wait_for_out(const std::string& text, std::chrono::milliseconds timeout) {
    auto holds_text = [&text](const std::string& stdout_bytes,
                              const std::string& /*stderr_bytes*/) {
        return stdout_bytes.find(text) != std::string::npos;
    };
    child_.read_output_until(Clock::now() + timeout, holds_text);
    return holds_text(out(), err());
}

std::optional<int> ChildProcess::try_exit() {
    std::optional<process::ExitStatus> status = child_.try_wait();
    if (!status) {
        return std::nullopt;
    }
    return status->code_or_minus_one();
}

Finished ChildProcess::finish(std::chrono::milliseconds timeout) {
    process::TimedOutput ended = child_.wait_with_output_or_kill(timeout);
    return Finished{ended.output.status.code_or_minus_one(), ended.timed_out,
                    std::move(ended.output.stdout_bytes), std::move(ended.output.stderr_bytes)};
}

void ChildProcess::close_stdout_reader() {
    child_.take_stdout();  // dropped at once, which closes it
}

Finished run(const Invocation& invocation, std::chrono::milliseconds timeout) {
    return ChildProcess(invocation).finish(timeout);
}

}  // namespace skrim_test
