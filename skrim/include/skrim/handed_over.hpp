#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "skrim/handled_senders.hpp"
#include "skrim/os/native_handle.hpp"
#include "skrim/perch.hpp"
#include "skrim/spool.hpp"

namespace skrim {

// How the writing of one message's hand-over text ended.
struct HandoverWrite {
    enum class Outcome { whole, read_failed, write_failed };
    Outcome outcome = Outcome::whole;
    ErrorCode error{0};  // of the read or write that failed
    // Part of the text reached the output and stayed there. In a regular file what went out is
    // cut off again, unless another writer shares the file: then what follows the message's start
    // is not all this poll's, and nothing is cut.
    bool cut = false;
};

// The bytes a message is handed over as: "__REPLY_TO__:<sender>\n<body>", plus a line feed when
// the body lacks one. Up to a piece (1 MiB) they are read whole and written in one go; a longer
// body is read and written piece by piece, so no message is ever held in memory whole.
class HandoverText {
  public:
    // Takes the memory the writing needs, so a message that cannot have it fails here, before it
    // was touched. Throws std::bad_alloc.
    explicit HandoverText(const OpenedMessage& message);

    HandoverWrite write_to(NativeHandle out);

  private:
    const OpenedMessage& message_;
    std::string buffer_;
};

struct HandOver {
    std::size_t handed = 0;
    // Messages that could not be read for now (reported on stderr); they stay in the inbox.
    std::size_t failed = 0;
    // The output failed (reported on stderr); the message stays in the inbox, and the poll ends,
    // for whatever it writes next would go the same way or follow a cut copy.
    bool output_lost = false;
};

// The hand-over of a woken poll, which holds the perch's hand-over lock (so two polls never hand
// over the same message): when a message that wakes is waiting, or one whose header cannot be read
// for now, writes every waiting message that can be read, oldest first, to `out` (see
// HandoverText).
//
// Each message is first moved out of the inbox (to handing-<name>), its sender recorded, then
// written, then removed; a message left in handing-* by a hand-over that was cut short goes back
// to the inbox first. So a message is written only after a move that succeeded, and a failure
// after writing costs at most one repeat: at least once, never again and again. A message that
// cannot be read (lack of memory included) stays in the inbox and the others are handed over.
// Files that do not parse, and files that are not the caller's own, are set aside as
// rejected-<name>. `known` holds headers read before; it is kept to the messages still waiting.
// Throws SkrimError when the inbox cannot be listed.
HandOver hand_over_waiting(const Perch& perch, HandledSenders& senders, KnownHeaders& known,
                           NativeHandle out);

// Whether any of `names` may be a message that wakes a poll: one that is not deferred, or one
// whose header cannot be read for now (the hand-over finds out and reports it). Headers read go
// into `known`.
bool may_wake(const TrustedDir& inbox, const std::vector<std::string>& names, KnownHeaders& known);

}  // namespace skrim
