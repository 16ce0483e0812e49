#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "skrim/perch.hpp"
#include "skrim/posix_file.hpp"

namespace skrim {

// Kernel notification (inotify) on one opened perch: files arriving in its inbox, and the perch
// going away (its `ready` marker, its inbox or the directory itself removed or moved).
// Set it up before looking into the inbox, so nothing that arrives afterwards is missed.
class InboxWatch {
  public:
    struct Events {
        bool perch_gone = false;
        bool overflowed = false;  // events were dropped: look at the whole inbox again
        bool timed_out = false;
        std::vector<std::string> arrived;
    };

    // Throws SkrimError; errno ENOENT means the perch does not exist.
    explicit InboxWatch(const Perch& perch);

    // Blocks until something relevant happened, or `timeout` passed (negative: no limit).
    Events wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

  private:
    foundation::FileDescriptor inotify_;
    int inbox_watch_ = -1;
    int perch_watch_ = -1;
};

}  // namespace skrim
