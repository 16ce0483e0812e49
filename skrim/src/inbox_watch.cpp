// The seam between Linux's inotify and the timed look at the perch, which every system has and
// which serves on Linux too when the kernel cannot watch.
#include "skrim/inbox_watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <thread>

#include "foundation/deadline.hpp"
#include "foundation/error_text.hpp"
#include "skrim/console.hpp"
#include "skrim/errors.hpp"
#include "skrim/os_calls.hpp"

#if NATIVE_SKRIM_LINUX_CALLS
#include <sys/inotify.h>
#endif

namespace skrim {

namespace {

// How often the perch is looked at when nothing tells of changes: a wake waits half of it on
// average, and a look costs a few calls of stat.
constexpr std::chrono::milliseconds rescan{25};
constexpr char rescan_note[] = " (looking at the perch every 25 ms instead)";
// A listing taken this soon after the inbox's last change may miss a change made within the same
// tick of a coarse file system clock: it is taken again until the change is older.
constexpr long long racy_ns = 2'000'000'000;

long long wall_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Removed (no links left) or, for the perch itself, no longer the directory at its path.
bool removed(const TrustedDir& dir, bool at_path) {
    struct stat opened {};
    if (::fstat(dir.fd(), &opened) != 0 || opened.st_nlink == 0) {
        return true;
    }
    struct stat current {};
    return at_path && (::lstat(dir.path().c_str(), &current) != 0 ||
                       current.st_dev != opened.st_dev || current.st_ino != opened.st_ino);
}

#if NATIVE_SKRIM_LINUX_CALLS

constexpr uint32_t inbox_events =
    IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t perch_events =
    IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// inotify takes a path: this one names exactly the directory already opened and checked. A watch
// descriptor, or -1 with errno set.
int watch_opened(int inotify_fd, const TrustedDir& dir, uint32_t events) {
    std::string through = "/proc/self/fd/" + std::to_string(dir.fd());
    return ::inotify_add_watch(inotify_fd, through.c_str(), events);
}

// Sorts what one read of the inotify descriptor brought into `events`.
void take_events(const char* buffer, ssize_t got, int perch_watch, int inbox_watch,
                 InboxWatch::Events& events) {
    for (ssize_t offset = 0; offset < got;) {
        inotify_event event;
        std::memcpy(&event, buffer + offset, sizeof event);
        const char* name = buffer + offset + sizeof(inotify_event);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);

        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            events.overflowed = true;
        } else if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
            events.perch_gone = true;
        } else if (event.wd == perch_watch) {
            if (event.len > 0 && std::strcmp(name, "ready") == 0) {
                events.perch_gone = true;
            }
        } else if (event.wd == inbox_watch && event.len > 0) {
            events.arrived.emplace_back(name);
        }
    }
}

#endif

}  // namespace

InboxWatch::InboxWatch(const Perch& perch) : perch_(perch) {
    if (!perch.inbox) {
        throw_system_error("cannot watch " + (perch.dir.path() / "inbox").string(), ENOENT);
    }
    by_kernel_ = watch_by_kernel();
    if (by_kernel_) {
        return;
    }
    struct stat info {};
    if (::fstat(perch.inbox->fd(), &info) != 0) {
        throw_system_error("cannot watch " + perch.inbox->path().string(), errno);
    }
    listed_at_ns_ = wall_clock_ns();
    listed_mtime_ns_ = modified_ns(info);
    listing_ = directory_entries(perch.inbox->fd());
}

InboxWatch::Events InboxWatch::wait(std::chrono::milliseconds timeout) {
#if NATIVE_SKRIM_LINUX_CALLS
    if (by_kernel_) {
        return wait_for_kernel(timeout);
    }
#endif
    return wait_by_looking(timeout);
}

#if NATIVE_SKRIM_LINUX_CALLS

bool InboxWatch::watch_by_kernel() {
    inotify_ = foundation::FileDescriptor(::inotify_init1(IN_CLOEXEC));
    if (!inotify_.valid()) {
        report("skrim: cannot start inotify: " + foundation::error_text(errno) + rescan_note);
        return false;
    }
    for (const TrustedDir* dir : {&perch_.dir, &*perch_.inbox}) {
        const int watch =
            watch_opened(inotify_.get(), *dir, dir == &perch_.dir ? perch_events : inbox_events);
        if (watch < 0) {
            const int error = errno;
            inotify_.close();
            report("skrim: cannot watch " + dir->path().string() +
                   " with inotify: " + foundation::error_text(error) + rescan_note);
            return false;
        }
        (dir == &perch_.dir ? perch_watch_ : inbox_watch_) = watch;
    }
    return true;
}

InboxWatch::Events InboxWatch::wait_for_kernel(std::chrono::milliseconds timeout) {
    alignas(inotify_event) char buffer[64 * 1024];
    Events events;
    while (!events.perch_gone && !events.overflowed && events.arrived.empty()) {
        if (timeout.count() >= 0) {
            pollfd waiter{inotify_.get(), POLLIN, 0};
            int ready = ::poll(&waiter, 1, static_cast<int>(timeout.count()));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                throw_system_error("cannot wait for inotify events", errno);
            }
            if (ready == 0) {
                events.timed_out = true;
                return events;
            }
        }
        ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_system_error("cannot read inotify events", errno);
        }
        take_events(buffer, got, perch_watch_, inbox_watch_, events);
    }
    return events;
}

#else

bool InboxWatch::watch_by_kernel() {
    return false;  // nothing here tells: the timed look is the way
}

#endif

InboxWatch::Events InboxWatch::look() {
    Events events;
    if (!perch_.registered() || removed(perch_.dir, true) || removed(*perch_.inbox, false)) {
        events.perch_gone = true;
        return events;
    }
    struct stat info {};
    if (::fstat(perch_.inbox->fd(), &info) != 0) {
        throw_system_error("cannot watch " + perch_.inbox->path().string(), errno);
    }
    const long long modified = modified_ns(info);
    if (modified == listed_mtime_ns_ && listed_at_ns_ - listed_mtime_ns_ > racy_ns) {
        return events;
    }
    const long long now = wall_clock_ns();
    std::vector<std::string> listing = directory_entries(perch_.inbox->fd());
    // Classic algorithms: the libc++ of older clangs has few of the ranges ones.
    std::set_difference(listing.begin(), listing.end(), listing_.begin(), listing_.end(),
                        std::back_inserter(events.arrived));
    listing_ = std::move(listing);
    listed_mtime_ns_ = modified;
    listed_at_ns_ = now;
    return events;
}

InboxWatch::Events InboxWatch::wait_by_looking(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Events events = look();
        if (events.perch_gone || !events.arrived.empty()) {
            return events;
        }
        auto pause = rescan;
        if (timeout.count() >= 0) {
            const auto left = foundation::time_left(deadline);
            if (left.count() == 0) {
                events.timed_out = true;
                return events;
            }
            pause = std::min(pause, left);
        }
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace skrim
