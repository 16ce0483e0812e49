#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "foundation/platform.hpp"
#include "skrim/perch.hpp"
#include "skrim/posix_file.hpp"

namespace skrim {

// Watches one opened perch: files arriving in its inbox, and the perch going away (its `ready`
// marker, its inbox or the directory itself removed or moved). On Linux the kernel tells
// (inotify); elsewhere, and on Linux when the kernel will not (no inotify instance or watch to be
// had), the perch is looked at again every 25 ms. Set it up before looking into the inbox, so
// nothing that arrives afterwards is missed.
class InboxWatch {
  public:
    struct Events {
        bool perch_gone = false;
        bool overflowed = false;  // events were dropped: look at the whole inbox again
        bool timed_out = false;
        std::vector<std::string> arrived;
    };

    // Throws SkrimError; errno ENOENT means the perch does not exist. `perch` outlives the watch.
    // When the kernel cannot watch, that is said once on stderr and the timed look serves.
    explicit InboxWatch(const Perch& perch);

    // Blocks until something relevant happened, or `timeout` passed (negative: no limit).
    Events wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

  private:
    // Whether the kernel tells; false (said on stderr): the timed look serves.
    bool watch_by_kernel();
#if NATIVE_SKRIM_LINUX_CALLS
    Events wait_for_kernel(std::chrono::milliseconds timeout);
#endif

    // One timed look: the perch gone, or the names that came into the inbox since the last look.
    Events look();
    Events wait_by_looking(std::chrono::milliseconds timeout);

    const Perch& perch_;
    bool by_kernel_ = false;
    std::vector<std::string> listing_;  // the inbox at the last look, sorted
    long long listed_mtime_ns_ = 0;     // the inbox's modification time then
    long long listed_at_ns_ = 0;        // and the wall clock
#if NATIVE_SKRIM_LINUX_CALLS
    foundation::FileDescriptor inotify_;
    int inbox_watch_ = -1;
    int perch_watch_ = -1;
#endif
};

}  // namespace skrim
