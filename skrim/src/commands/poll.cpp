#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/file_lock.hpp"
#include "skrim/handed_over.hpp"
#include "skrim/handled_senders.hpp"
#include "skrim/ids.hpp"
#include "skrim/inbox_watch.hpp"
#include "skrim/perch.hpp"
#include "skrim/spool.hpp"

namespace skrim {

namespace {

// How long a waiting poll pauses before it tries again after an error that may pass.
constexpr std::chrono::milliseconds kRetryPause{500};

std::optional<Perch> registered_perch(const std::optional<Skrimery>& skrimery,
                                      const std::string& id) {
    std::optional<Perch> perch = skrimery ? open_perch(*skrimery, id) : std::nullopt;
    if (perch && !perch->registered()) {
        perch.reset();
    }
    return perch;
}

// One look into the inbox and, when something may wake the poll, a hand-over.
struct Round {
    std::size_t handed = 0;
    bool failed = false;  // something could not be read for now: look again after a pause
};

Round look_and_hand_over(Skrimery& skrimery, const Perch& perch, HandledSenders& senders,
                         const std::vector<std::string>* arrived) {
    // Arrivals are looked at first, so one that cannot wake the poll costs no hand-over. A look
    // at the whole inbox is the hand-over's own: it lists the inbox under its lock anyway.
    if (arrived != nullptr && !may_wake(perch.inbox->fd(), *arrived)) {
        return {};
    }
    HandOver done = hand_over_waiting(skrimery, perch, senders);
    return {done.handed, done.failed > 0};
}

// Hands over until the perch is stopped, or after the first hand-over with `once`.
int serve(Skrimery& skrimery, const Perch& perch, InboxWatch& watch, bool once) {
    HandledSenders senders(perch.dir);
    // A look at the whole inbox (arrived unset): at the start, after dropped events and after a
    // failure.
    std::optional<std::vector<std::string>> arrived;
    for (;;) {
        Round round;
        try {
            round = look_and_hand_over(skrimery, perch, senders, arrived ? &*arrived : nullptr);
        } catch (const SkrimError& error) {
            // A failure that may pass: never taken for an empty inbox.
            if (once || !perch.registered()) {
                throw;
            }
            report(std::string("skrim: ") + error.what() + " (trying again)");
            round.failed = true;
        }
        if (once && (round.handed > 0 || round.failed)) {
            return round.failed ? kExitFailure : kExitOk;
        }
        InboxWatch::Events events =
            watch.wait(round.failed ? kRetryPause : std::chrono::milliseconds(-1));
        if (events.perch_gone) {
            report("STOPPED:" + perch.id);
            return kExitOk;
        }
        if (round.failed || events.overflowed || events.timed_out) {
            arrived.reset();
        } else {
            arrived = std::move(events.arrived);
        }
    }
}

int run_poll(const std::string& id, bool setup, bool once) {
    require_valid_id(id, "perch id");
    DataDir data = DataDir::from_environment();
    if (setup) {
        register_perch(data, new_registration(id));
    }
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    std::optional<Perch> perch = registered_perch(skrimery, id);
    if (!perch) {
        report("NO_PERCH:" + id);
        return kExitFailure;
    }
    // Held as long as this poll runs: the perch counts as in use even when its owner is gone.
    FileLock running(skrimery->locks(), poll_lock_name(id), FileLock::Mode::kShared);
    if (!perch->registered()) {
        report("NO_PERCH:" + id);
        return kExitFailure;
    }
    // The watch comes before the first look into the inbox, so no arrival falls in between.
    std::optional<InboxWatch> watch_holder;
    try {
        watch_holder.emplace(*perch);
    } catch (const SkrimError&) {
        if (!perch->registered()) {  // stopped in the meantime
            report("NO_PERCH:" + id);
            return kExitFailure;
        }
        throw;
    }
    InboxWatch& watch = *watch_holder;
    if (!perch->registered()) {
        report("STOPPED:" + id);
        return kExitOk;
    }
    if (setup) {
        report("READY:" + id);
    }
    return serve(*skrimery, *perch, watch, once);
}

}  // namespace

Command poll_command() {
    return {.name = "poll",
            .description = "Wait for messages to ID and print them on stdout, oldest first",
            .positionals = {{"ID", "Perch id", true}},
            .flags = {{"--setup", "Register the perch first"},
                      {"--once", "Exit after the first hand-over"}},
            .run = [](const GivenArguments& given) {
                return run_poll(given.required("ID"), given.flag("--setup"), given.flag("--once"));
            }};
}

}  // namespace skrim
