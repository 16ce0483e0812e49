#include "skrim/os/processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <limits>
#include <string_view>
#include <vector>

#include "foundation/platform.hpp"

namespace skrim {

NativeHandle standard_input() noexcept {
    return STDIN_FILENO;
}

NativeHandle standard_output() noexcept {
    return STDOUT_FILENO;
}

NativeHandle standard_error() noexcept {
    return STDERR_FILENO;
}

Result<void> prepare_process() noexcept {
    // A reader that went away must give a write error, not kill a poll before it has decided
    // whether the message stays in the spool.
    ::signal(SIGPIPE, SIG_IGN);
    // A standard stream that was closed would be the number of the next file opened, and a message
    // meant for stdout would land in it. Each one is held by /dev/null: stdin write-only and stdout
    // read-only, so using them fails as before; stderr's reports had nowhere to go anyway.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 &&
            ::open("/dev/null", (fd == 1 ? O_RDONLY : O_WRONLY) | O_CLOEXEC) < 0) {
            return ErrorCode::last();
        }
    }
    // Directories are made 0700 and files 0600 whatever the caller's umask: one that removes owner
    // bits would leave the data directory unusable, one that keeps group bits would share it.
    ::umask(077);
    return {};
}

long long current_process_id() noexcept {
    return static_cast<long long>(::getpid());
}

long long parent_process_id() noexcept {
    return static_cast<long long>(::getppid());
}

long long process_start_time(long long) noexcept {
    // A process's start can be read (/proc/PID/stat), but a pid is reused only after the whole
    // range went round, and the record keeps its six members.
    return 0;
}

bool process_alive(long long pid, long long) noexcept {
    // pid 0 and negative pids address process groups; they never name an owner.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A time_t of 32 bits ends in January 2038 (the build asks for 64 bits, _TIME_BITS=64).
static_assert(sizeof(time_t) >= 8, "time_t must hold dates after 2038");

std::int64_t wall_clock_ns() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

long long boot_time_ns() noexcept {
    timespec wall{};
    timespec since_boot{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    ::clock_gettime(CLOCK_MONOTONIC, &since_boot);
    const long long ns = (static_cast<long long>(wall.tv_sec) - since_boot.tv_sec) * 1'000'000'000 +
                         (wall.tv_nsec - since_boot.tv_nsec);
    return std::max(ns, 0LL);
}

const std::optional<std::string>& own_pid_namespace() {
    static const std::optional<std::string> name = []() -> std::optional<std::string> {
#if NATIVE_SKRIM_LINUX_CALLS
        char target[128];
        const ssize_t length = ::readlink("/proc/self/ns/pid", target, sizeof target);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof target) {
            return std::string(target, static_cast<std::size_t>(length));
        }
#endif
        return std::nullopt;  // none to tell apart, or none to be read
    }();
    return name;
}

namespace {

// Closes the descriptors from `first` to `last` in one call: true, or false where the system has
// no such call (Linux before 5.9 answers ENOSYS; the table is walked instead).
bool close_descriptor_range([[maybe_unused]] unsigned first, [[maybe_unused]] unsigned last) {
#if NATIVE_SKRIM_LINUX_CALLS
    return ::close_range(first, last, 0) == 0;
#else
    return false;
#endif
}

// Closes the descriptors that /dev/fd lists, but the standard streams and `kept`: true, or false
// where it lists no table of this process's (FreeBSD without fdescfs shows 0 to 2 alone), which
// the listing's own descriptor shows.
bool close_listed_descriptors(const std::vector<int>& kept) {
    DIR* listing = ::opendir("/dev/fd");
    if (listing == nullptr) {
        return false;
    }
    const int own = ::dirfd(listing);
    bool listed_own = false;
    std::vector<int> open;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        int fd = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ptr !=
            name.data() + name.size()) {
            continue;  // "." and ".."
        }
        listed_own = listed_own || fd == own;
        if (fd > 2 && fd != own && !std::binary_search(kept.begin(), kept.end(), fd)) {
            open.push_back(fd);
        }
    }
    ::closedir(listing);
    if (!listed_own) {
        return false;
    }
    for (const int fd : open) {
        ::close(fd);
    }
    return true;
}

// Turns this process, a fresh child, into one that nobody waits for: its own session, nothing
// of the caller's but the files it works in. The caller's pipes and terminal are let go, so
// whoever reads them sees their end when the command exits.
void detach(std::initializer_list<NativeHandle> keep) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) {
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
        }
    }
    std::vector<int> kept(keep);
    std::sort(kept.begin(), kept.end());
    // Every descriptor above the standard streams, however high: the soft limit may be 2^30, and
    // one opened before it was lowered lies above it. In one call for each gap between the kept
    // ones where the system has one, else through the listing of what is open.
    unsigned first = 3;
    bool closed = true;
    for (const int fd : kept) {
        if (fd >= 0 && static_cast<unsigned>(fd) > first) {
            closed = closed && close_descriptor_range(first, static_cast<unsigned>(fd) - 1);
        }
        first = std::max(first, static_cast<unsigned>(fd) + 1);
    }
    closed = closed && close_descriptor_range(first, ~0U);
    if (closed || close_listed_descriptors(kept)) {
        return;
    }
    rlimit limit{};
    const rlim_t highest =
        ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur
                                                                                   : 65536;
    for (rlim_t fd = 3; fd < highest; ++fd) {
        if (!std::binary_search(kept.begin(), kept.end(), static_cast<int>(fd))) {
            ::close(static_cast<int>(fd));
        }
    }
}

}  // namespace

bool run_detached(const std::function<void()>& work, std::initializer_list<NativeHandle> keep) {
    const pid_t pid = ::fork();
    if (pid > 0) {
        return true;
    }
    if (pid == 0) {
        try {
            detach(keep);
            work();
        } catch (...) {
            // Nobody to tell.
        }
        ::_exit(0);
    }
    return false;
}

}  // namespace skrim
