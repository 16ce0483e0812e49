/*
 * Gathers a child's start settings through setters that return the same object for chaining. spawn
 * turns them into a running Child, and run is spawn plus a wait that collects both outputs.
 */
#include "process/command.hpp"

#include "child_backend.hpp"
#include "running_children.hpp"

namespace process {

Command::Command(std::string program) : program_(std::move(program)) {}

Command& Command::arg(std::string argument) {
    args_.push_back(std::move(argument));
    return *this;
}

Command& Command::env(std::string name, std::string value) {
    env_changes_.push_back(EnvChange{std::move(name), std::move(value)});
    return *this;
}

Command& Command::env_remove(std::string name) {
    // No value marks a removal. The list keeps call order, so a later env of the same name sets it
    // again.
    env_changes_.push_back(EnvChange{std::move(name), std::nullopt});
    return *this;
}

Command& Command::time_limit(std::chrono::milliseconds limit) {
    time_limit_ = limit;
    return *this;
}

Command& Command::in_caller_group() {
    own_group_ = false;
    return *this;
}

Command& Command::stdin_bytes(std::string bytes) {
    stdin_bytes_ = std::move(bytes);
    return *this;
}

Output Command::run() const {
    // Without bytes to feed, the piped stdin is closed at the wait: the child reads its end.
    Child child = spawn(StdinMode::piped);
    return child.wait_with_output();
}

Child Command::spawn(StdinMode stdin_mode) const {
    StartedChild started = start_listed_child(*this, stdin_mode, time_limit_);
    Child child(std::move(started.process), std::move(started.pipes));
    // Ignored in the other stdin modes. The bytes are copied, not moved, so the same Command can
    // be started again.
    if (stdin_mode == StdinMode::piped && stdin_bytes_) {
        child.feed_stdin(*stdin_bytes_);
    }
    return child;
}

}  // namespace process
