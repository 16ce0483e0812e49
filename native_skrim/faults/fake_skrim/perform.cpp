#include "perform.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "foundation/files.hpp"
#include "foundation/read_all.hpp"
#include "foundation/utf16.hpp"
#include "foundation/write_all.hpp"
#include "os_calls.hpp"
#include "process/command.hpp"
#include "reference_skrim.hpp"

namespace fake_skrim {
namespace {

// A write error means the reader is gone; nobody is left to tell.
void write_out(StandardStream stream, std::string_view bytes) {
    static_cast<void>(foundation::write_all(standard_stream(stream), bytes));
}

// Reads the input to its end and drops it; a read error just ends the reading.
void drain_input() {
    std::string ignored;
    static_cast<void>(foundation::read_all(standard_stream(StandardStream::input), ignored));
}

std::filesystem::path under_home(std::string_view relative) {
    const char* home = std::getenv("HOME");
    return foundation::path_from_utf8(home != nullptr ? home : ".") /
           foundation::path_from_utf8(relative);
}

// How the process ends: an exit code, or else the signal that kills it.
struct Ending {
    std::optional<int> code;
    int signal = 0;
};

[[noreturn]] void end(const Ending& ending) {
    if (!ending.code) {
        end_by_signal(ending.signal);
    }
    std::_Exit(*ending.code);
}

// Runs the reference skrim on the same arguments and standard input, twists what it said and
// passes that on. Returns how it ended, twisted too. It stays in the fake's group, so whatever
// ends the fake (a forced end of the test, its time limit) ends it too, as it would have ended
// the reference skrim run in the fake's place.
Ending pass_on_reference(std::span<const std::string_view> args, const std::vector<Twist>& twists) {
    process::Command command{std::string(reference_skrim)};
    command.in_caller_group();
    for (const std::string_view arg : args) {
        command.arg(std::string(arg));
    }
    process::Output output = command.spawn(process::StdinMode::inherit).wait_with_output();
    Ending ending{output.status.code, output.status.signal};
    for (const Twist& twist : twists) {
        switch (twist.kind) {
            case Twist::Kind::stderr_to_stdout:
                output.stdout_bytes += std::exchange(output.stderr_bytes, {});
                break;
            case Twist::Kind::stdout_to_stderr:
                output.stderr_bytes += std::exchange(output.stdout_bytes, {});
                break;
            case Twist::Kind::exit_code:
                ending = {twist.code, 0};
                break;
        }
    }
    write_out(StandardStream::output, output.stdout_bytes);
    write_out(StandardStream::error, output.stderr_bytes);
    return ending;
}

// True once the file is there; false when it has not come by the end of the timeout.
bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::error_code error;
    while (!std::filesystem::exists(path, error)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// One line in append mode, so the lines of processes in parallel never mix.
void note_pid(process::ProcessId pid) {
    const char* path = std::getenv("FAKE_SKRIM_PIDS");
    if (path == nullptr || *path == '\0') {
        return;
    }
    append_to_file(path, std::to_string(pid) + "\n");
}

}  // namespace

void perform(const Script& script, std::span<const std::string_view> args) {
    Ending ending{0, 0};
    for (const Action& action : script) {
        switch (action.kind) {
            case Action::Kind::write_stdout:
                write_out(StandardStream::output, action.text);
                break;
            case Action::Kind::write_stderr:
                write_out(StandardStream::error, action.text);
                break;
            case Action::Kind::flood: {
                // Sequential on purpose: a runner that drains one stream after the other stalls.
                const std::string bytes(static_cast<std::size_t>(action.number), 'x');
                write_out(StandardStream::output, bytes);
                write_out(StandardStream::error, bytes);
                break;
            }
            case Action::Kind::pause:
                std::this_thread::sleep_for(std::chrono::milliseconds(action.number));
                break;
            case Action::Kind::touch: {
                const auto path = under_home(action.text);
                foundation::create_directories(path.parent_path());
                foundation::write_file(path, "");
                break;
            }
            case Action::Kind::await_file:
                wait_for_file(under_home(action.text), std::chrono::milliseconds(action.number));
                break;
            case Action::Kind::require_file:
                if (!wait_for_file(under_home(action.text),
                                   std::chrono::milliseconds(action.number))) {
                    write_out(StandardStream::error, "fake_skrim: no " + std::string(action.text) +
                                                         " after " + std::to_string(action.number) +
                                                         " ms\n");
                    end({1, 0});
                }
                break;
            case Action::Kind::read_stdin:
                drain_input();
                break;
            case Action::Kind::reference:
                ending = pass_on_reference(args, action.twists);
                break;
            case Action::Kind::exit:
                end({action.number, 0});
            case Action::Kind::die:
                end_killed();
            case Action::Kind::hang:
                note_pid(process::current_process_id());
                wait_for_ever();
            case Action::Kind::hold_outputs:
                if (const auto holder = start_holder()) {
                    note_pid(*holder);
                }
                break;
        }
    }
    end(ending);
}

}  // namespace fake_skrim
