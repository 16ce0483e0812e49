#pragma once

#include <string>
#include <vector>

#include "perch.hpp"
#include "posix_file.hpp"

namespace skrim {

// Kernel notification (inotify) on one perch: files arriving in its inbox, and the perch going
// away (its `ready` marker, its inbox or the directory itself removed or moved).
// Set it up before looking into the inbox, so nothing that arrives afterwards is missed.
class InboxWatch {
  public:
    struct Events {
        bool perch_gone = false;
        bool overflowed = false;  // events were dropped: look at the whole inbox again
        std::vector<std::string> arrived;
    };

    // Throws SkrimError; errno ENOENT means the perch does not exist.
    explicit InboxWatch(const PerchPaths& perch);

    // The inbox as it was when the watch was set: the descriptor all spool reads go through.
    int inbox_fd() const { return inbox_.get(); }

    // Blocks until something relevant happened.
    Events wait();

  private:
    UniqueFd inotify_;
    UniqueFd inbox_;
    int inbox_watch_ = -1;
    int perch_watch_ = -1;
};

}  // namespace skrim
