#include "spawn_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "foundation/platform.hpp"
#include "foundation/system_error.hpp"
#include "process/pipe.hpp"
#include "wait_for_child.hpp"

// Where posix_spawn itself can keep every descriptor above 2 out of the child, it starts the
// child; elsewhere (glibc before 2.34, musl, the BSDs, the portable build) a vforked child
// closes them before its exec.
#if NATIVE_SKRIM_LINUX_CALLS && defined(__GLIBC__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#define NATIVE_SKRIM_SPAWN_CLOSES_THE_REST 1
#elif defined(__APPLE__)
#define NATIVE_SKRIM_SPAWN_CLOSES_THE_REST 1
#else
#define NATIVE_SKRIM_SPAWN_CLOSES_THE_REST 0
#endif

namespace process {
namespace {

std::vector<char*> null_terminated(const std::vector<std::string>& strings,
                                   const std::string* first = nullptr) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 2);
    if (first != nullptr) {
        pointers.push_back(const_cast<char*>(first->c_str()));
    }
    for (const std::string& s : strings) {
        pointers.push_back(const_cast<char*>(s.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

#if NATIVE_SKRIM_SPAWN_CLOSES_THE_REST

void check(int rc) {
    if (rc != 0) {
        throw foundation::SystemError(rc);
    }
}

class FileActions {
  public:
    FileActions() { check(posix_spawn_file_actions_init(&actions_)); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() noexcept { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
  public:
    SpawnAttributes() { check(posix_spawnattr_init(&attributes_)); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() noexcept { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
};

pid_t start_child(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, ChildStdin stdin_source,
                  int stdout_fd, int stderr_fd) {
    FileActions actions;
    switch (stdin_source.source) {
        case ChildStdin::Source::inherit:
            break;
        case ChildStdin::Source::null:
            check(posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0));
            break;
        case ChildStdin::Source::descriptor:
            check(posix_spawn_file_actions_adddup2(actions.get(), stdin_source.fd, 0));
            break;
    }
    check(posix_spawn_file_actions_adddup2(actions.get(), stdout_fd, 1));
    check(posix_spawn_file_actions_adddup2(actions.get(), stderr_fd, 2));
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#if NATIVE_SKRIM_LINUX_CALLS
    // Every descriptor of ours is close-on-exec; this also keeps out any that some other code
    // opened without the flag.
    check(posix_spawn_file_actions_addclosefrom_np(actions.get(), 3));
#else
    // macOS has no closefrom action: it closes whatever the actions do not name as inherited.
    for (int fd = 0; fd <= 2; ++fd) {
        check(posix_spawn_file_actions_addinherit_np(actions.get(), fd));
    }
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif

    // Handling the test process chose for itself (SIGPIPE ignored, signals blocked) must not
    // reach the child.
    SpawnAttributes attributes;
    sigset_t all_signals;
    sigset_t no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    check(posix_spawnattr_setsigdefault(attributes.get(), &all_signals));
    check(posix_spawnattr_setsigmask(attributes.get(), &no_signals));
    check(posix_spawnattr_setflags(attributes.get(), flags));

    std::vector<char*> argv = null_terminated(args, &program);
    std::vector<char*> envp = null_terminated(environment);
    pid_t pid = -1;
    // glibc reports a failed exec (missing program, no permission) as the return value.
    check(posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                       envp.data()));
    return pid;
}

#else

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
};

// The paths posix_spawnp would try: the program itself when it names a path, else each folder
// of the caller's PATH in turn (an empty entry is the current folder).
std::vector<std::string> candidates_for(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return {program};
    }
    const char* variable = std::getenv("PATH");
    const std::string path = variable != nullptr ? variable : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = std::min(path.find(':', start), path.size());
        const std::string folder = path.substr(start, end - start);
        candidates.push_back((folder.empty() ? "." : folder) + "/" + program);
        if (end == path.size()) {
            return candidates;
        }
        start = end + 1;
    }
}

int descriptor_limit() {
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

pid_t start_child(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, ChildStdin stdin_source,
                  int stdout_fd, int stderr_fd) {
    Pipe report = make_pipe();
    const std::vector<char*> argv = null_terminated(args, &program);
    const std::vector<char*> envp = null_terminated(environment);
    const ChildPlan plan{.candidates = candidates_for(program),
                         .argv = argv.data(),
                         .envp = envp.data(),
                         .stdin_source = stdin_source,
                         .stdout_fd = stdout_fd,
                         .stderr_fd = stderr_fd,
                         .error_fd = report.write_end.get(),
                         .fd_limit = descriptor_limit()};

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

#endif

}  // namespace

pid_t spawn_process(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& environment, ChildStdin stdin_source,
                    int stdout_fd, int stderr_fd) {
    return start_child(program, args, environment, stdin_source, stdout_fd, stderr_fd);
}

}  // namespace process
