#include "inbox_watch.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors.hpp"

namespace skrim {

namespace {

constexpr uint32_t kInboxEvents =
    IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
constexpr uint32_t kPerchEvents =
    IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

InboxWatch::InboxWatch(const PerchPaths& perch) : inotify_(::inotify_init1(IN_CLOEXEC)) {
    if (!inotify_.valid()) {
        throw_system_error("cannot start inotify", errno);
    }
    perch_watch_ = ::inotify_add_watch(inotify_.get(), perch.dir.c_str(), kPerchEvents);
    if (perch_watch_ < 0) {
        throw_system_error("cannot watch " + perch.dir.string(), errno);
    }
    inbox_watch_ = ::inotify_add_watch(inotify_.get(), perch.inbox.c_str(), kInboxEvents);
    if (inbox_watch_ < 0) {
        throw_system_error("cannot watch " + perch.inbox.string(), errno);
    }
    inbox_ = open_cloexec(perch.inbox, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!inbox_.valid()) {
        throw_system_error("cannot open " + perch.inbox.string(), errno);
    }
}

InboxWatch::Events InboxWatch::wait() {
    alignas(inotify_event) char buffer[64 * 1024];
    Events events;
    while (!events.perch_gone && !events.overflowed && events.arrived.empty()) {
        ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_system_error("cannot read inotify events", errno);
        }
        for (ssize_t offset = 0; offset < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char* name = buffer + offset + sizeof(inotify_event);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);

            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                events.overflowed = true;
            } else if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) !=
                       0) {
                events.perch_gone = true;
            } else if (event.wd == perch_watch_) {
                if (event.len > 0 && std::strcmp(name, "ready") == 0) {
                    events.perch_gone = true;
                }
            } else if (event.wd == inbox_watch_ && event.len > 0) {
                events.arrived.emplace_back(name);
            }
        }
    }
    return events;
}

}  // namespace skrim
