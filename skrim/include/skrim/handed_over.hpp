#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "skrim/handled_senders.hpp"
#include "skrim/perch.hpp"

namespace skrim {

struct HandOver {
    std::size_t handed = 0;
    // Messages that could not be read for now (reported on stderr); they stay in the inbox.
    std::size_t failed = 0;
};

// The hand-over of a woken poll, under the perch's hand-over lock (so two polls never hand over
// the same message): when a message that wakes is waiting, or one whose header cannot be read for
// now, writes every waiting message that can be read, oldest first, to stdout as
// "__REPLY_TO__:<sender>\n<body>" plus a line feed when the body lacks one.
//
// Each message is first moved out of the inbox (to handing-<name>), its sender recorded, then
// printed, then removed; a message left in handing-* by a hand-over that was cut short goes back
// to the inbox first. So a message is printed only after a move that succeeded, and a failure
// after printing costs at most one repeat: at least once, never again and again. Files that do
// not parse, and files that are not the caller's own, are set aside as rejected-<name>.
// Throws SkrimError when stdout fails (the message goes back) or the inbox cannot be listed.
HandOver hand_over_waiting(Skrimery& skrimery, const Perch& perch, HandledSenders& senders);

// Whether any of `names` may be a message that wakes a poll: one that is not deferred, or one
// whose header cannot be read for now (the hand-over finds out and reports it).
bool may_wake(int inbox_fd, const std::vector<std::string>& names);

// The bytes a message is handed over as.
std::string handover_text(const std::string& sender, const std::string& body);

}  // namespace skrim
