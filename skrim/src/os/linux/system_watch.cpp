// inotify tells of arrivals in the inbox and of the perch going away.
#include "os/system_watch.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "skrim/console.hpp"
#include "skrim/errors.hpp"

namespace skrim {

namespace {

// Files arrive by rename or by creation. The SELF events tell that the directory itself went, and
// IN_ONLYDIR makes adding the watch fail on anything but a directory.
constexpr uint32_t inbox_events =
    IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// An entry deleted or moved away matters here because it may be the marker; take_events compares
// the name.
constexpr uint32_t perch_events =
    IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// inotify takes a path: this one names exactly the directory already opened and checked. The
// watch descriptor.
Result<int> watch_opened(int inotify_fd, const TrustedDir& dir, uint32_t events) {
    std::string through = "/proc/self/fd/" + std::to_string(dir.handle());
    const int watch = ::inotify_add_watch(inotify_fd, through.c_str(), events);
    if (watch < 0) {
        return ErrorCode::last();
    }
    return watch;
}

// Owns the inotify descriptor and waits on it for both directories at once. The two watch
// descriptors tell whose entry an event names, since a name alone could belong to either.
class Inotify final : public SystemWatch {
  public:
    Inotify(foundation::OwnedHandle inotify, std::string marker, int perch_watch, int inbox_watch)
        : inotify_(std::move(inotify)),
          marker_(std::move(marker)),
          perch_watch_(perch_watch),
          inbox_watch_(inbox_watch) {}

    InboxWatch::Events wait(std::chrono::milliseconds timeout) override {
        alignas(inotify_event) char buffer[64 * 1024];
        InboxWatch::Events events;
        // One read may bring nothing of interest, such as another perch entry being deleted, so
        // waiting goes on until there is something to report.
        while (!events.perch_gone && !events.overflowed && events.arrived.empty()) {
            // A negative timeout means no limit: poll is skipped and the read below blocks, the
            // descriptor not being opened non-blocking.
            if (timeout.count() >= 0) {
                pollfd waiter{inotify_.get(), POLLIN, 0};
                int ready = ::poll(&waiter, 1, static_cast<int>(timeout.count()));
                if (ready < 0 && errno == EINTR) {
                    continue;
                }
                if (ready < 0) {
                    throw_system_error("cannot wait for inotify events", ErrorCode::last());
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
                throw_system_error("cannot read inotify events", ErrorCode::last());
            }
            take_events(buffer, got, events);
        }
        return events;
    }

  private:
    // Sorts what one read of the inotify descriptor brought into `events`.
    void take_events(const char* buffer, ssize_t got, InboxWatch::Events& events) const {
        // Events lie back to back, each a fixed header followed by event.len bytes of name. With a
        // 16-byte header and a len of 16, the next event starts 32 bytes on.
        for (ssize_t offset = 0; offset < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char* name = buffer + offset + sizeof(inotify_event);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);

            // Tested first because an overflow belongs to no watch: its wd is -1. Events were
            // lost, so the arrivals gathered may be incomplete.
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                events.overflowed = true;
            } else if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) !=
                       0) {
                // Holds for either directory: once the inbox or the perch is deleted, moved,
                // unmounted or no longer watched, nothing more can be relied on to arrive.
                events.perch_gone = true;
            } else if (event.wd == perch_watch_) {
                // The name is padded with NULs up to event.len, so it is compared as a C string;
                // comparing all len bytes would never match. A len of 0 means that the event
                // carries no name.
                if (event.len > 0 && name == marker_) {
                    events.perch_gone = true;
                }
            } else if (event.wd == inbox_watch_ && event.len > 0) {
                events.arrived.emplace_back(name);
            }
        }
    }

    foundation::OwnedHandle inotify_;
    std::string marker_;
    int perch_watch_;
    int inbox_watch_;
};

}  // namespace

// Returns null, after reporting why, when inotify cannot be used; InboxWatch then falls back to
// its timed look. Only changes made after the watches are added are told of, so entries already in
// the inbox must be found by listing it.
std::unique_ptr<SystemWatch> start_system_watch(const TrustedDir& perch_dir,
                                                const TrustedDir& inbox,
                                                const std::string& marker) {
    foundation::OwnedHandle inotify(::inotify_init1(IN_CLOEXEC));
    if (!inotify.valid()) {
        // Taken before the message is built, as later calls may change errno.
        const ErrorCode error = ErrorCode::last();
        report("skrim: cannot start inotify: " + error.message() + timed_look_note);
        return nullptr;
    }
    int watches[2] = {-1, -1};
    // Index 0 is the perch and 1 the inbox; the event masks and the constructor arguments below
    // follow the same order.
    const TrustedDir* dirs[2] = {&perch_dir, &inbox};
    for (int i = 0; i < 2; ++i) {
        const Result<int> watch =
            watch_opened(inotify.get(), *dirs[i], i == 0 ? perch_events : inbox_events);
        if (!watch) {
            inotify.close();
            report("skrim: cannot watch " + dirs[i]->path().string() +
                   " with inotify: " + watch.error().message() + timed_look_note);
            return nullptr;
        }
        watches[i] = *watch;
    }
    return std::make_unique<Inotify>(std::move(inotify), marker, watches[0], watches[1]);
}

}  // namespace skrim
