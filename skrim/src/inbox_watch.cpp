#include "skrim/inbox_watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "skrim/errors.hpp"

namespace skrim {

namespace {

constexpr uint32_t kInboxEvents =
    IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kPerchEvents =
    IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// inotify takes a path: this one names exactly the directory already opened and checked.
int watch_opened(int inotify_fd, const TrustedDir& dir, uint32_t events) {
    std::string through = "/proc/self/fd/" + std::to_string(dir.fd());
    int watch = ::inotify_add_watch(inotify_fd, through.c_str(), events);
    if (watch < 0) {
        throw_system_error("cannot watch " + dir.path().string(), errno);
    }
    return watch;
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

}  // namespace

InboxWatch::InboxWatch(const Perch& perch) : inotify_(::inotify_init1(IN_CLOEXEC)) {
    if (!inotify_.valid()) {
        throw_system_error("cannot start inotify", errno);
    }
    if (!perch.inbox) {
        throw_system_error("cannot watch " + (perch.dir.path() / "inbox").string(), ENOENT);
    }
    perch_watch_ = watch_opened(inotify_.get(), perch.dir, kPerchEvents);
    inbox_watch_ = watch_opened(inotify_.get(), *perch.inbox, kInboxEvents);
}

InboxWatch::Events InboxWatch::wait(std::chrono::milliseconds timeout) {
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

}  // namespace skrim
