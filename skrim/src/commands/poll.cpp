#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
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

// Whether any of `names` may be a message that wakes a poll: one that is not deferred, or one
// whose header cannot be read for now (the hand-over finds out and reports it).
bool any_waking(int inbox_fd, const std::vector<std::string>& names) {
    return std::ranges::any_of(names, [inbox_fd](const std::string& name) {
        if (!is_message_name(name)) {
            return false;
        }
        SpooledHeader spooled = read_spooled_header(inbox_fd, name);
        return (spooled.status == SpoolRead::kOk && !spooled.header.deferred) ||
               spooled.status == SpoolRead::kFailed;
    });
}

std::optional<Perch> registered_perch(const std::optional<Skrimery>& skrimery,
                                      const std::string& id) {
    std::optional<Perch> perch = skrimery ? open_perch(*skrimery, id) : std::nullopt;
    if (perch && !perch->registered()) {
        perch.reset();
    }
    return perch;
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
    const int inbox_fd = perch->inbox->fd();
    HandledSenders senders(perch->dir);
    // A look at the whole inbox: at the start, after dropped events and after a failure.
    bool look_at_all = true;
    std::vector<std::string> arrived;
    for (;;) {
        bool failed = false;
        try {
            bool wake = look_at_all ? any_waking(inbox_fd, message_names(inbox_fd))
                                    : any_waking(inbox_fd, arrived);
            if (wake) {
                HandOver done = hand_over_waiting(*skrimery, *perch, senders);
                failed = done.failed > 0;
                if (once && (done.handed > 0 || failed)) {
                    return failed ? kExitFailure : kExitOk;
                }
            }
        } catch (const SkrimError& error) {
            // A failure that may pass: never taken for an empty inbox.
            if (once || !perch->registered()) {
                throw;
            }
            report(std::string("skrim: ") + error.what() + " (trying again)");
            failed = true;
        }
        InboxWatch::Events events =
            watch.wait(failed ? kRetryPause : std::chrono::milliseconds(-1));
        if (events.perch_gone) {
            report("STOPPED:" + id);
            return kExitOk;
        }
        look_at_all = events.overflowed || events.timed_out;
        arrived = std::move(events.arrived);
        if (failed && !look_at_all) {
            look_at_all = true;
        }
    }
}

}  // namespace

void register_poll(CLI::App& app, CommandAction& action) {
    struct Arguments {
        std::string id;
        bool setup = false;
        bool once = false;
    };
    auto arguments = std::make_shared<Arguments>();
    auto* poll = app.add_subcommand(
        "poll", "Wait for messages to ID and print them on stdout, oldest first");
    poll->add_option("ID", arguments->id, "Perch id")->required();
    poll->add_flag("--setup", arguments->setup, "Register the perch first");
    poll->add_flag("--once", arguments->once, "Exit after the first hand-over");
    poll->callback([arguments, &action] {
        action = [arguments] { return run_poll(arguments->id, arguments->setup, arguments->once); };
    });
}

}  // namespace skrim
