// The timed look at the perch, which every system has; the system's own watch, where there is
// one, comes from the backend (start_system_watch).
#include "skrim/os/inbox_watch.hpp"

#include <algorithm>
#include <iterator>
#include <thread>

#include "foundation/deadline.hpp"
#include "os/system_watch.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/processes.hpp"

namespace skrim {

namespace {

// How often the perch is looked at when nothing tells of changes: a wake waits half of it on
// average, and a look costs a few calls of stat.
constexpr std::chrono::milliseconds rescan{25};
// A listing taken this soon after the inbox's last change may miss a change made within the same
// tick of a coarse file system clock: it is taken again until the change is older.
constexpr long long racy_ns = 2'000'000'000;

// Removed (no links left) or, for the perch itself, no longer the directory at its path.
bool removed(const TrustedDir& dir, bool at_path) {
    const Result<FileInfo> opened = examine(dir.handle());
    if (!opened || opened->unlinked) {
        return true;
    }
    if (!at_path) {
        return false;
    }
    const Result<FileInfo> current = examine_path(dir.path());
    return !current || current->id != opened->id;
}

long long modified_ns_of(const TrustedDir& dir) {
    const Result<FileInfo> info = examine(dir.handle());
    if (!info) {
        throw_system_error("cannot watch " + dir.path().string(), info.error());
    }
    return info->modified_ns;
}

}  // namespace

InboxWatch::InboxWatch(const TrustedDir& perch_dir, const TrustedDir& inbox, std::string marker)
    : perch_dir_(perch_dir), inbox_(inbox), marker_(std::move(marker)) {
    by_system_ = start_system_watch(perch_dir_, inbox_, marker_);
    if (by_system_) {
        return;
    }
    const long long modified = modified_ns_of(inbox_);
    listed_at_ns_ = wall_clock_ns();
    listed_mtime_ns_ = modified;
    listing_ = directory_entries(inbox_);
}

InboxWatch::~InboxWatch() = default;

InboxWatch::Events InboxWatch::wait(std::chrono::milliseconds timeout) {
    if (by_system_) {
        return by_system_->wait(timeout);
    }
    return wait_by_looking(timeout);
}

InboxWatch::Events InboxWatch::look() {
    Events events;
    if (!entry_exists_at(perch_dir_, marker_) || removed(perch_dir_, true) ||
        removed(inbox_, false)) {
        events.perch_gone = true;
        return events;
    }
    const long long modified = modified_ns_of(inbox_);
    if (modified == listed_mtime_ns_ && listed_at_ns_ - listed_mtime_ns_ > racy_ns) {
        return events;
    }
    const long long now = wall_clock_ns();
    std::vector<std::string> listing = directory_entries(inbox_);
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
