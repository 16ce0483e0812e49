#include "perform.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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
#include "foundation/write_all.hpp"
#include "process/command.hpp"
#include "reference_skrim.hpp"

namespace fake_skrim {
namespace {

// A write error means the reader is gone; nobody is left to tell.
void write_out(int fd, std::string_view bytes) {
    static_cast<void>(foundation::write_all(fd, bytes));
}

// Reads the input to its end and drops it; a read error just ends the reading.
void drain(int fd) {
    std::string ignored;
    static_cast<void>(foundation::read_all(fd, ignored));
}

std::filesystem::path under_home(std::string_view relative) {
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / relative;
}

// How the process ends: an exit code, or else the signal that kills it.
struct Ending {
    std::optional<int> code;
    int signal = 0;
};

[[noreturn]] void end(const Ending& ending) {
    if (!ending.code) {
        ::signal(ending.signal, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, ending.signal);
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(ending.signal);
    }
    std::_Exit(ending.code.value_or(128 + ending.signal));
}

// Runs the reference skrim on the same arguments and standard input, twists what it said and
// passes that on. Returns how it ended, twisted too.
Ending pass_on_reference(std::span<const std::string_view> args, const std::vector<Twist>& twists) {
    process::Command command{std::string(reference_skrim)};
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
    write_out(STDOUT_FILENO, output.stdout_bytes);
    write_out(STDERR_FILENO, output.stderr_bytes);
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
void note_pid(pid_t pid) {
    const char* path = std::getenv("FAKE_SKRIM_PIDS");
    if (path == nullptr || *path == '\0') {
        return;
    }
    const std::string line = std::to_string(pid) + "\n";
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        static_cast<void>(::write(fd, line.data(), line.size()));
        ::close(fd);
    }
}

[[noreturn]] void wait_for_ever() {
    for (;;) {
        ::pause();
    }
}

}  // namespace

void perform(const Script& script, std::span<const std::string_view> args) {
    Ending ending{0, 0};
    for (const Action& action : script) {
        switch (action.kind) {
            case Action::Kind::write_stdout:
                write_out(STDOUT_FILENO, action.text);
                break;
            case Action::Kind::write_stderr:
                write_out(STDERR_FILENO, action.text);
                break;
            case Action::Kind::flood: {
                // Sequential on purpose: a runner that drains one stream after the other stalls.
                const std::string bytes(static_cast<std::size_t>(action.number), 'x');
                write_out(STDOUT_FILENO, bytes);
                write_out(STDERR_FILENO, bytes);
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
                    write_out(STDERR_FILENO, "fake_skrim: no " + std::string(action.text) +
                                                 " after " + std::to_string(action.number) +
                                                 " ms\n");
                    end({1, 0});
                }
                break;
            case Action::Kind::read_stdin:
                drain(STDIN_FILENO);
                break;
            case Action::Kind::reference:
                ending = pass_on_reference(args, action.twists);
                break;
            case Action::Kind::exit:
                end({action.number, 0});
            case Action::Kind::die:
                end({std::nullopt, action.number});
            case Action::Kind::hang:
                note_pid(::getpid());
                wait_for_ever();
            case Action::Kind::hold_outputs: {
                // The fake runs no thread of its own here: the fork copies only this one.
                const pid_t holder = ::fork();
                if (holder == 0) {
                    wait_for_ever();
                }
                if (holder > 0) {
                    note_pid(holder);
                }
                break;
            }
        }
    }
    end(ending);
}

}  // namespace fake_skrim
