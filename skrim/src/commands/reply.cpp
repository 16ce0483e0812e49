/*
 * Sends stdin as an answer to a perch, but only if the caller has had a message from it. That is
 * looked up in the caller's own perch, first among the waiting messages and then among the senders
 * already handled. Only after this and after the target is found registered is stdin read and the
 * message delivered. Each refusal is reported on stderr and returns exit_failure.
 */
#include <algorithm>
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/delivery.hpp"
#include "skrim/errors.hpp"
#include "skrim/handled_senders.hpp"
#include "skrim/identity.hpp"
#include "skrim/ids.hpp"
#include "skrim/perch.hpp"
#include "skrim/spool.hpp"

namespace skrim {

namespace {

bool has_waiting_message_from(const Perch& perch, const std::string& sender) {
    if (!perch.inbox) {
        return false;
    }
    const TrustedDir& inbox = *perch.inbox;
    const auto names = message_names(inbox);
    // Reads headers only and stops at the first match. A message that cannot be read or has
    // another status counts as no match, so it neither permits a reply nor ends the search.
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        const Result<SpooledHeader> spooled = read_spooled_header(inbox, name);
        return spooled && spooled->status == SpoolRead::ok && spooled->header.sender == sender;
    });
}

bool has_had_message_from(const std::optional<Skrimery>& skrimery, const std::string& me,
                          const std::string& sender) {
    std::optional<Perch> mine = skrimery ? open_perch(*skrimery, me) : std::nullopt;
    // The waiting messages are looked at before the handled senders. A caller without a perch has
    // had no messages, so the answer is no.
    return mine &&
           (has_waiting_message_from(*mine, sender) || has_handled_sender(mine->dir, sender));
}

int run_reply(const std::string& target, const std::optional<std::string>& my_id) {
    require_valid_id(target, "target id");
    if (my_id) {
        require_valid_id(*my_id, "perch id");
    }
    // Opening may give nothing; that is carried on as "no messages" below rather than handled
    // here.
    std::optional<Skrimery> skrimery = Skrimery::open(DataDir::from_environment(), false);
    std::string me =
        resolve_caller(skrimery ? &*skrimery : nullptr, my_id, "skrim reply " + target + " MY_ID");

    if (!has_had_message_from(skrimery, me, target)) {
        report("NO_MESSAGES:" + target);
        return exit_failure;
    }
    std::optional<Perch> perch = open_registered_perch(skrimery, target);
    if (!perch) {
        report("NO_PERCH:" + target);
        return exit_failure;
    }
    // The body is read last, so a refused reply leaves stdin unread. The target's own directory is
    // passed as the place to spill to.
    OutgoingMessage message{me, false, read_body_from_stdin(perch->dir)};
    // The target may be stopped while stdin is being read, so its absence is checked for again.
    // Dereferencing skrimery relies on the check for earlier messages, which fails when there is
    // none.
    if (deliver_message(*skrimery, *perch, message) == Delivery::no_perch) {
        report("NO_PERCH:" + target);
        return exit_failure;
    }
    report("REPLIED:" + target);
    return exit_ok;
}

}  // namespace

Command reply_command() {
    return {.name = "reply",
            .description = "Answer TARGET with stdin, when MY_ID has had a message from TARGET",
            .positionals = {{"TARGET", "Perch id to answer", true},
                            {"MY_ID", "Your perch id (resolved when left out)"}},
            .run = [](const GivenArguments& given) {
                return run_reply(given.required("TARGET"), given.value("MY_ID"));
            }};
}

}  // namespace skrim
