#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

#include "foundation/error_text.hpp"

namespace skrim_test {

namespace {

void ignore_sigpipe_once() {
    // A child that exits without reading its stdin must give EPIPE, not kill the test process.
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + foundation::error_text(error));
}

void close_descriptor(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Appends what `fd` has to `sink` once poll(2) found it readable; closes it at end of output.
void read_available(int& fd, short revents, std::string& sink) {
    if (fd < 0 || (revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        return;
    }
    char buffer[65536];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        sink.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close_descriptor(fd);
    }
}

std::vector<std::string> child_environment(const Invocation& invocation) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : invocation.set_env) {
            replaced = replaced || name == key;
        }
        for (const auto& key : invocation.unset_env) {
            replaced = replaced || name == key;
        }
        if (!replaced) {
            env.emplace_back(text);
        }
    }
    for (const auto& [key, value] : invocation.set_env) {
        std::string entry = key;
        entry += '=';
        entry += value;
        env.push_back(std::move(entry));
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildProcess::ChildProcess(const Invocation& invocation) : stdin_bytes_(invocation.stdin_bytes) {
    ignore_sigpipe_once();
    int in[2];
    int out[2];
    int err[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        fail("pipe2", errno);
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        fail("pipe2", errno);
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            ::close(fd);
        }
        fail("pipe2", errno);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t empty;
    sigset_t all;
    sigemptyset(&empty);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv_texts{invocation.program};
    argv_texts.insert(argv_texts.end(), invocation.args.begin(), invocation.args.end());
    std::vector<std::string> env_texts = child_environment(invocation);
    std::vector<char*> argv = pointers(argv_texts);
    std::vector<char*> envp = pointers(env_texts);

    int spawned = ::posix_spawn(&pid_, invocation.program.c_str(), &actions, &attributes,
                                argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_fd_ = in[1];
    out_fd_ = out[0];
    err_fd_ = err[0];
    if (spawned != 0) {
        pid_ = -1;
        close_descriptor(in_fd_);
        close_descriptor(out_fd_);
        close_descriptor(err_fd_);
        fail("cannot start " + invocation.program, spawned);
    }
    // Always close-on-exec; lets finish() wait for the exit with poll(2).
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    ::fcntl(in_fd_, F_SETFL, O_NONBLOCK);
    if (stdin_bytes_.empty()) {
        close_descriptor(in_fd_);
    }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      exit_code_(other.exit_code_),
      in_fd_(std::exchange(other.in_fd_, -1)),
      out_fd_(std::exchange(other.out_fd_, -1)),
      err_fd_(std::exchange(other.err_fd_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      stdin_bytes_(std::move(other.stdin_bytes_)),
      stdin_written_(other.stdin_written_),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)) {}

ChildProcess::~ChildProcess() {
    close_descriptor(in_fd_);
    close_descriptor(out_fd_);
    close_descriptor(err_fd_);
    close_descriptor(pidfd_);
    if (pid_ > 0 && !exit_code_) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
}

int ChildProcess::reap(bool block) {
    if (exit_code_) {
        return 1;
    }
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return 1;
    }
    return 0;
}

void ChildProcess::pump_until(std::chrono::steady_clock::time_point deadline) {
    while (outputs_open()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return;
        }
        auto wait_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        pollfd fds[3] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}, {in_fd_, POLLOUT, 0}};
        int ready = ::poll(fds, 3, static_cast<int>(std::min<long long>(wait_ms, 1000)));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("poll", errno);
        }
        read_available(out_fd_, fds[0].revents, out_);
        read_available(err_fd_, fds[1].revents, err_);
        write_stdin(fds[2].revents);
    }
}

void ChildProcess::write_stdin(short revents) {
    if (in_fd_ < 0 || (revents & (POLLOUT | POLLERR | POLLHUP)) == 0) {
        return;
    }
    ssize_t wrote =
        ::write(in_fd_, stdin_bytes_.data() + stdin_written_, stdin_bytes_.size() - stdin_written_);
    if (wrote > 0) {
        stdin_written_ += static_cast<std::size_t>(wrote);
    }
    if ((wrote < 0 && errno != EAGAIN && errno != EINTR) || stdin_written_ == stdin_bytes_.size()) {
        close_descriptor(in_fd_);
    }
}

void ChildProcess::pump_for(std::chrono::milliseconds duration) {
    pump_until(std::chrono::steady_clock::now() + duration);
}

bool ChildProcess::wait_for_err(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (err_.find(text) == std::string::npos) {
        if (!outputs_open() || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        pump_until(
            std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
    }
    return true;
}

std::optional<int> ChildProcess::try_exit() {
    reap(false);
    return exit_code_;
}

Finished ChildProcess::finish(std::chrono::milliseconds timeout) {
    Finished result;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    pump_until(deadline);
    while (!try_exit()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        if (pidfd_ >= 0) {
            // Readable once the child has exited: no sleeping, so exits are seen at once.
            pollfd exit_waiter{pidfd_, POLLIN, 0};
            ::poll(&exit_waiter, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
        } else {
            ::usleep(1000);
        }
    }
    if (!exit_code_) {
        result.timed_out = true;
        ::kill(pid_, SIGKILL);
        pump_until(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    }
    close_descriptor(in_fd_);
    close_descriptor(out_fd_);
    close_descriptor(err_fd_);
    reap(true);
    close_descriptor(pidfd_);
    result.exit_code = *exit_code_;
    result.out = std::move(out_);
    result.err = std::move(err_);
    return result;
}

void ChildProcess::close_stdout_reader() {
    close_descriptor(out_fd_);
}

Finished run(const Invocation& invocation, std::chrono::milliseconds timeout) {
    return ChildProcess(invocation).finish(timeout);
}

}  // namespace skrim_test
