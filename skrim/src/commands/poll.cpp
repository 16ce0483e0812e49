#include <algorithm>
#include <cerrno>
#include <optional>

#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "errors.hpp"
#include "file_lock.hpp"
#include "handed_over.hpp"
#include "ids.hpp"
#include "inbox_watch.hpp"
#include "perch.hpp"
#include "spool.hpp"

namespace skrim {

namespace {

// Whether any of `names` is a message that wakes a poll (one that is not deferred).
bool any_waking(int inbox_fd, const std::vector<std::string>& names) {
    return std::ranges::any_of(names, [inbox_fd](const std::string& name) {
        if (!is_message_name(name)) {
            return false;
        }
        SpooledHeader spooled = read_spooled_header(inbox_fd, name);
        return spooled.status == SpoolRead::kOk && !spooled.header.deferred;
    });
}

}  // namespace

int run_poll(const std::string& id, bool setup, bool once) {
    require_valid_id(id, "perch id");
    DataDir data = DataDir::from_environment();
    if (setup) {
        register_perch(data, new_registration(id));
    }
    PerchPaths perch(data, id);
    if (!is_registered(perch)) {
        report("NO_PERCH:" + id);
        return kExitFailure;
    }
    // The watch comes before the first look into the inbox, so no arrival falls in between.
    std::optional<InboxWatch> watch_holder;
    try {
        watch_holder.emplace(perch);
    } catch (const SkrimError&) {
        if (!is_registered(perch)) {  // stopped in the meantime
            report("NO_PERCH:" + id);
            return kExitFailure;
        }
        throw;
    }
    InboxWatch& watch = *watch_holder;
    if (!is_registered(perch)) {
        report("STOPPED:" + id);
        return kExitOk;
    }
    if (setup) {
        report("READY:" + id);
    }
    const int inbox_fd = watch.inbox_fd();
    bool wake = any_waking(inbox_fd, message_names(inbox_fd));
    for (;;) {
        if (wake) {
            std::size_t handed = hand_over_waiting(data, id, inbox_fd);
            if (handed > 0 && once) {
                return kExitOk;
            }
        }
        InboxWatch::Events events = watch.wait();
        if (events.perch_gone) {
            report("STOPPED:" + id);
            return kExitOk;
        }
        wake = events.overflowed ? any_waking(inbox_fd, message_names(inbox_fd))
                                 : any_waking(inbox_fd, events.arrived);
    }
}

}  // namespace skrim
