#pragma once

#include <string_view>
#include <vector>

// What the fake skrim does for one command line: a script of actions, run in order.
namespace fake_skrim {

// A change to what the reference skrim said, made before it is passed on.
struct Twist {
    enum class Kind { stderr_to_stdout, stdout_to_stderr, exit_code };
    Kind kind;
    int code = 0;
};

inline constexpr Twist stderr_to_stdout() {
    return {Twist::Kind::stderr_to_stdout};
}
inline constexpr Twist stdout_to_stderr() {
    return {Twist::Kind::stdout_to_stderr};
}
inline constexpr Twist exit_code(int code) {
    return {Twist::Kind::exit_code, code};
}

struct Action {
    enum class Kind {
        write_stdout,  // text, written at once
        write_stderr,
        flood,         // number bytes to stdout, then as many to stderr
        pause,         // number milliseconds
        touch,         // text: a path under $HOME, created with its parents
        await_file,    // text: a path under $HOME; waits for it at most number milliseconds
        require_file,  // as await_file, but a file that does not come ends the command with 1
        read_stdin,    // reads standard input to its end
        reference,     // runs the reference skrim with the same arguments, twisted, passes it on
        exit,          // ends with exit code number
        die,           // ends killed, without an exit code (see end_killed in os_calls.hpp)
        hang,          // waits for ever
        hold_outputs,  // starts a process that keeps stdout and stderr open for ever, and goes on
    };
    Kind kind;
    std::string_view text{};
    int number = 0;
    std::vector<Twist> twists{};
};

inline Action out(std::string_view bytes) {
    return {Action::Kind::write_stdout, bytes};
}
inline Action err(std::string_view bytes) {
    return {Action::Kind::write_stderr, bytes};
}
inline Action flood(int bytes) {
    return {Action::Kind::flood, {}, bytes};
}
inline Action pause(int milliseconds) {
    return {Action::Kind::pause, {}, milliseconds};
}
inline Action touch(std::string_view path) {
    return {Action::Kind::touch, path};
}
inline Action await_file(std::string_view path, int timeout_ms) {
    return {Action::Kind::await_file, path, timeout_ms};
}
inline Action require_file(std::string_view path, int timeout_ms) {
    return {Action::Kind::require_file, path, timeout_ms};
}
inline Action read_stdin() {
    return {Action::Kind::read_stdin};
}
inline Action reference(std::vector<Twist> twists = {}) {
    return {Action::Kind::reference, {}, 0, std::move(twists)};
}
inline Action exit_with(int code) {
    return {Action::Kind::exit, {}, code};
}
inline Action killed() {
    return {Action::Kind::die};
}
// The process ids of both (this one's and the holder's) are added to the file FAKE_SKRIM_PIDS
// names, when it is set, so a test can tell whether they are gone.
inline Action hang() {
    return {Action::Kind::hang};
}
inline Action hold_outputs() {
    return {Action::Kind::hold_outputs};
}

// A script ends with exit code 0, or as the reference ended when the script ran it.
using Script = std::vector<Action>;

// Command pattern: the arguments separated by single blanks, matched whole; a last word "*"
// matches any remaining arguments, none included ("*" alone matches every command).
struct Rule {
    std::string_view command;
    Script script;
};

// Commands that match no rule are passed to the reference skrim unchanged.
struct Fault {
    std::string_view name;
    std::vector<Rule> rules;
};

}  // namespace fake_skrim
