#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include "foundation/system_error.hpp"
#include "posix/spawn_process.hpp"
#include "posix/wait_for_child.hpp"
#include "process/pipe.hpp"

// Where posix_spawn cannot keep the descriptors above 2 out of the child (glibc before 2.34,
// musl, the BSDs, the portable build), a vforked child closes them before its exec.
namespace process {
namespace {

// Everything the vforked child needs, made before the vfork: between vfork and exec the child of
// a threaded process may only make async-signal-safe calls, so it allocates nothing.
struct ChildPlan {
    std::vector<std::string> candidates;  // the paths to try, in the order of PATH
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    ChildStdin stdin_source;
    int stdout_fd = -1;
    int stderr_fd = -1;
    int error_fd = -1;  // close-on-exec: closed by a successful exec
    int fd_limit = 0;   // no descriptor of the child is this high
    bool own_session = true;
};

// Not inlined into spawn_process: GCC (on 32-bit ARM) takes a local of it for one that vfork's
// second return could clobber (-Wclobbered).
[[gnu::noinline]] int descriptor_limit() {
    const long limit = ::sysconf(_SC_OPEN_MAX);
    // Unknown: Linux's own ceiling on descriptors, the highest any system here allows by default.
    return limit < 0 || limit > INT_MAX ? 1 << 20 : static_cast<int>(limit);
}

// Descriptors onto 0, 1 and 2 as posix_spawn's actions would put them; returns an errno.
int set_up_standard_streams(const ChildPlan& plan) noexcept {
    if (plan.stdin_source.source == ChildStdin::Source::null) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0) {
            return errno;
        }
        if (null != 0 && (::dup2(null, 0) < 0 || ::close(null) != 0)) {
            return errno;
        }
    }
    const int sources[3] = {
        plan.stdin_source.source == ChildStdin::Source::descriptor ? plan.stdin_source.fd : -1,
        plan.stdout_fd, plan.stderr_fd};
    for (int target = 0; target <= 2; ++target) {
        const int source = sources[target];
        // dup2 onto itself would leave the close-on-exec flag in place.
        const bool failed = source == target ? ::fcntl(target, F_SETFD, 0) != 0
                                             : source >= 0 && ::dup2(source, target) < 0;
        if (failed) {
            return errno;
        }
    }
    return 0;
}

// Closes every open descriptor above 2 but `keep`; poll tells the open ones from the rest a
// batch at a time, far fewer calls than a close of every possible number.
void close_descriptors_above_2(int keep, int limit) noexcept {
    constexpr int batch_size = 256;
    pollfd batch[batch_size];
    for (int first = 3; first < limit; first += batch_size) {
        const int count = std::min(batch_size, limit - first);
        for (int i = 0; i < count; ++i) {
            batch[i] = pollfd{first + i, 0, 0};
        }
        const bool polled = ::poll(batch, static_cast<nfds_t>(count), 0) >= 0;
        for (int i = 0; i < count; ++i) {
            const bool open = !polled || (batch[i].revents & POLLNVAL) == 0;
            if (open && batch[i].fd != keep) {
                ::close(batch[i].fd);
            }
        }
    }
}

// Tries each candidate as execvp would: a denied one is remembered, a missing one skipped.
int exec_first_candidate(const ChildPlan& plan) noexcept {
    bool denied = false;
    int error = ENOENT;
    for (const std::string& candidate : plan.candidates) {
        ::execve(candidate.c_str(), plan.argv, plan.envp);
        error = errno;
        if (error == EACCES) {
            denied = true;
        } else if (error != ENOENT && error != ENOTDIR) {
            return error;
        }
    }
    return denied ? EACCES : error;
}

[[noreturn]] void run_child(const ChildPlan& plan) noexcept {
    // A session of its own, as posix_spawn gives it (spawn_process.hpp).
    if (plan.own_session) {
        ::setsid();
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        // SIGKILL, SIGSTOP and the C library's own signals refuse; they need no reset.
        ::sigaction(signal, &default_action, nullptr);
    }
    int error = set_up_standard_streams(plan);
    if (error == 0) {
        close_descriptors_above_2(plan.error_fd, plan.fd_limit);
        sigset_t no_signals;
        sigemptyset(&no_signals);
        pthread_sigmask(SIG_SETMASK, &no_signals, nullptr);
        error = exec_first_candidate(plan);
    }
    while (::write(plan.error_fd, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// The child's report: 0 once its exec closed the pipe, else the errno of the failed start.
int read_start_error(int fd) {
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &error, sizeof error);
        if (got >= 0) {
            return got == static_cast<ssize_t>(sizeof error) ? error : 0;
        }
        if (errno != EINTR) {
            throw foundation::SystemError::last();
        }
    }
}

}  // namespace

pid_t spawn_process(const std::vector<std::string>& candidates,
                    const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment, ChildStdin stdin_source,
                    int stdout_fd, int stderr_fd, bool own_session) {
    Pipe report = make_pipe();
    const std::vector<char*> arguments = null_terminated(argv);
    const std::vector<char*> envp = null_terminated(environment);
    const ChildPlan plan{.candidates = candidates,
                         .argv = arguments.data(),
                         .envp = envp.data(),
                         .stdin_source = stdin_source,
                         .stdout_fd = stdout_fd,
                         .stderr_fd = stderr_fd,
                         .error_fd = report.write_end.get(),
                         .fd_limit = descriptor_limit(),
                         .own_session = own_session};

    // No signal handler of ours may run in the child before its dispositions are reset.
    // vfork, not fork: the child borrows this memory until its exec instead of copying the
    // page tables, which made each start twice as dear; it writes nothing of ours meanwhile.
    sigset_t all_signals;
    sigset_t saved_mask;
    sigfillset(&all_signals);
    pthread_sigmask(SIG_SETMASK, &all_signals, &saved_mask);
    const pid_t pid = ::vfork();
    if (pid == 0) {
        run_child(plan);
    }
    const int fork_error = errno;
    pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
    if (pid < 0) {
        throw foundation::SystemError(fork_error);
    }
    report.write_end.close();
    int error = 0;
    try {
        error = read_start_error(report.read_end.get());
    } catch (const foundation::SystemError&) {
        // Not knowing whether it started, it must not outlive the throw unreaped.
        ::kill(pid, SIGKILL);
        wait_for_child(pid, true);
        throw;
    }
    if (error != 0) {
        wait_for_child(pid, true);
        throw foundation::SystemError(error);
    }
    return pid;
}

}  // namespace process
