#include <chrono>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.hpp"
#include "foundation/deadline.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/handed_over.hpp"
#include "skrim/handled_senders.hpp"
#include "skrim/ids.hpp"
#include "skrim/os/file_lock.hpp"
#include "skrim/os/inbox_watch.hpp"
#include "skrim/os/native_handle.hpp"
#include "skrim/perch.hpp"
#include "skrim/spool.hpp"

namespace skrim {

namespace {

// How long a waiting poll pauses before it tries again after an error that may pass.
constexpr std::chrono::milliseconds retry_pause{500};
// How often a poll waiting for the hand-over lock asks for it again; it watches the perch
// meanwhile.
constexpr std::chrono::milliseconds lock_retry{50};

// The hand-over lock. Another poll may hold it for long (its reader stalls), so it is asked for
// without blocking, between looks at the perch: nothing when the perch was stopped meanwhile.
std::optional<FileLock> lock_hand_over(Skrimery& skrimery, const Perch& perch, InboxWatch& watch) {
    for (;;) {
        if (std::optional<FileLock> lock = FileLock::try_create(
                skrimery.locks(), handover_lock_name(perch.id), FileLock::Mode::exclusive)) {
            return lock;
        }
        // Arrivals need no note: the hand-over looks at the whole inbox.
        if (watch.wait(lock_retry).perch_gone || !perch.registered()) {
            return std::nullopt;
        }
    }
}

// One look into the inbox and, when something may wake the poll, a hand-over.
struct Round {
    std::size_t handed = 0;
    bool failed = false;       // something could not be read for now: look again after a pause
    bool stopped = false;      // the perch was stopped while the poll waited for the lock
    bool output_lost = false;  // stdout failed (reported): the poll ends
};

Round look_and_hand_over(Skrimery& skrimery, const Perch& perch, InboxWatch& watch,
                         HandledSenders& senders, KnownHeaders& known,
                         const std::vector<std::string>* arrived) {
    // Arrivals are looked at first, so one that cannot wake the poll costs no hand-over. A look
    // at the whole inbox is the hand-over's own: it lists the inbox under its lock anyway. The
    // headers read here are not read again by the hand-over.
    if (arrived != nullptr && !may_wake(*perch.inbox, *arrived, known)) {
        return {};
    }
    std::optional<FileLock> lock = lock_hand_over(skrimery, perch, watch);
    if (!lock) {
        return {.stopped = true};
    }
    HandOver done = hand_over_waiting(perch, senders, known, standard_output());
    return {.handed = done.handed, .failed = done.failed > 0, .output_lost = done.output_lost};
}

// The perch is gone: told, or, when events were dropped (one may have been the removal of
// `ready`), found by looking.
bool perch_ended(const InboxWatch::Events& events, const Perch& perch) {
    return events.perch_gone || (events.overflowed && !perch.registered());
}

// Waits out a pause after a failure: the poll's own moves in the inbox must not cut it short, or
// a message that fails each time would be tried at full speed. Ends early only when the perch
// goes.
bool stopped_during_pause(const Perch& perch, InboxWatch& watch) {
    const auto until = std::chrono::steady_clock::now() + retry_pause;
    for (;;) {
        const auto left = foundation::time_left(until);
        if (left.count() == 0) {
            return !perch.registered();
        }
        if (perch_ended(watch.wait(left), perch)) {
            return true;
        }
    }
}

// A round in which a failure that may pass is reported and marked (thrown on with `once`), never
// taken for an empty inbox; a perch stopped under the hand-over is no failure.
Round attempt_round(Skrimery& skrimery, const Perch& perch, InboxWatch& watch,
                    HandledSenders& senders, KnownHeaders& known,
                    const std::vector<std::string>* arrived, bool once) {
    try {
        return look_and_hand_over(skrimery, perch, watch, senders, known, arrived);
    } catch (const SkrimError& error) {
        if (!perch.registered()) {
            return {.stopped = true};
        }
        if (once) {
            throw;
        }
        report(std::string("skrim: ") + error.what() + " (trying again)");
    } catch (const std::bad_alloc&) {
        if (once) {
            throw;
        }
        report("skrim: out of memory (trying again)");
    }
    return {.failed = true};
}

// Hands over until the perch is stopped, or after the first hand-over with `once`.
int serve(Skrimery& skrimery, const Perch& perch, InboxWatch& watch, bool once) {
    HandledSenders senders(perch.dir);
    KnownHeaders known;
    auto stopped = [&perch] {
        report("STOPPED:" + perch.id);
        return exit_ok;
    };
    // A look at the whole inbox (arrived unset): at the start, after dropped events and after a
    // failure.
    std::optional<std::vector<std::string>> arrived;
    for (;;) {
        Round round = attempt_round(skrimery, perch, watch, senders, known,
                                    arrived ? &*arrived : nullptr, once);
        if (round.stopped) {
            return stopped();
        }
        if (round.output_lost) {
            return exit_failure;
        }
        if (once && (round.handed > 0 || round.failed)) {
            return round.failed ? exit_failure : exit_ok;
        }
        if (round.failed) {
            if (stopped_during_pause(perch, watch)) {
                return stopped();
            }
            arrived.reset();
            continue;
        }
        InboxWatch::Events events = watch.wait();
        if (perch_ended(events, perch)) {
            return stopped();
        }
        if (events.overflowed) {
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
    std::optional<Perch> perch = open_registered_perch(skrimery, id);
    if (!perch) {
        report("NO_PERCH:" + id);
        return exit_failure;
    }
    // Held as long as this poll runs: the perch counts as in use even when its owner is gone.
    FileLock running(skrimery->locks(), poll_lock_name(id), FileLock::Mode::shared);
    if (!perch->registered()) {
        report("NO_PERCH:" + id);
        return exit_failure;
    }
    // The watch comes before the first look into the inbox, so no arrival falls in between.
    std::optional<InboxWatch> watch_holder;
    try {
        watch_holder.emplace(perch->dir, *perch->inbox, ready_marker);
    } catch (const SkrimError&) {
        if (!perch->registered()) {  // stopped in the meantime
            report("NO_PERCH:" + id);
            return exit_failure;
        }
        throw;
    }
    InboxWatch& watch = *watch_holder;
    if (!perch->registered()) {
        report("STOPPED:" + id);
        return exit_ok;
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
