#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "skrim/os/trusted_dir.hpp"

namespace skrim {

class SystemWatch;

// Watches one opened perch: files arriving in its inbox, and the perch going away (its marker
// file, its inbox or the directory itself removed or moved). Where the system tells of changes
// (inotify on Linux) it is asked; elsewhere, and where it will not (no inotify instance or watch
// to be had), the perch is looked at again every 25 ms. Set it up before looking into the inbox,
// so nothing that arrives afterwards is missed.
class InboxWatch {
  public:
    struct Events {
        bool perch_gone = false;
        bool overflowed = false;  // events were dropped: look at the whole inbox again
        bool timed_out = false;
        std::vector<std::string> arrived;
    };

    // The perch is there while `marker` is in `perch_dir`. Both directories outlive the watch.
    // When the system cannot watch, that is said once on stderr and the timed look serves.
    // Throws SkrimError.
    InboxWatch(const TrustedDir& perch_dir, const TrustedDir& inbox, std::string marker);
    InboxWatch(const InboxWatch&) = delete;
    InboxWatch& operator=(const InboxWatch&) = delete;
    ~InboxWatch();

    // Blocks until something relevant happened, or `timeout` passed (negative: no limit).
    Events wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

  private:
    // One timed look: the perch gone, or the names that came into the inbox since the last look.
    Events look();
    Events wait_by_looking(std::chrono::milliseconds timeout);

    const TrustedDir& perch_dir_;
    const TrustedDir& inbox_;
    std::string marker_;
    std::unique_ptr<SystemWatch> by_system_;  // nothing: the timed look serves
    std::vector<std::string> listing_;        // the inbox at the last look, sorted
    long long listed_mtime_ns_ = 0;           // the inbox's modification time then
    long long listed_at_ns_ = 0;              // and the wall clock
};

}  // namespace skrim
