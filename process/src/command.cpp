#include "process/command.hpp"

#include <algorithm>

#include "foundation/environ.hpp"
#include "process/pipe.hpp"
#include "spawn_process.hpp"

namespace process {
namespace {

bool names_variable(const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
}

}  // namespace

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
    env_changes_.push_back(EnvChange{std::move(name), std::nullopt});
    return *this;
}

Command& Command::stdin_bytes(std::string bytes) {
    stdin_bytes_ = std::move(bytes);
    return *this;
}

// The caller's environment with the changes applied in order. Built anew for each start, so
// the caller's own environment is only read, never changed.
std::vector<std::string> Command::environment_block() const {
    std::vector<std::string> block;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        block.emplace_back(*entry);
    }
    for (const EnvChange& change : env_changes_) {
        auto same_name = [&](const std::string& entry) {
            return names_variable(entry, change.name);
        };
        auto first = std::find_if(block.begin(), block.end(), same_name);
        if (change.value && first != block.end()) {
            *first = change.name + '=' + *change.value;
            block.erase(std::remove_if(first + 1, block.end(), same_name), block.end());
        } else {
            block.erase(std::remove_if(first, block.end(), same_name), block.end());
            if (change.value) {
                block.push_back(change.name + '=' + *change.value);
            }
        }
    }
    return block;
}

Output Command::run() const {
    // Without bytes to feed, the piped stdin is closed at the wait: the child reads its end.
    Child child = spawn(StdinMode::piped);
    return child.wait_with_output();
}

Child Command::spawn(StdinMode stdin_mode) const {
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
    pid_t pid = spawn_process(program_, args_, environment_block(), child_stdin,
                              output.write_end.get(), error.write_end.get());
    Child child(pid, std::move(input.write_end), std::move(output.read_end),
                std::move(error.read_end));
    if (stdin_mode == StdinMode::piped && stdin_bytes_) {
        child.feed_stdin(*stdin_bytes_);
    }
    return child;
}

}  // namespace process
