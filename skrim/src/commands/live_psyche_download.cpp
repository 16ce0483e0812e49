/*
 * Prints the caller's stored record and then its waiting messages on stdout, leaving the inbox as
 * it is. The caller's id is resolved first, and the perch must be registered before anything is
 * written. Status lines go to stderr, so stdout carries only the record and the messages. Errors
 * on stdout end the command, while a message that cannot be read is passed over as long as none of
 * it has been written.
 */
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/handed_over.hpp"
#include "skrim/identity.hpp"
#include "skrim/ids.hpp"
#include "skrim/os/native_handle.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/perch.hpp"
#include "skrim/spool.hpp"

namespace skrim {

namespace {

int run_live_psyche_download(const std::optional<std::string>& self_id) {
    if (self_id) {
        // A given id is checked before the data directory is looked up or the id is used to open a
        // perch.
        require_valid_id(*self_id, "perch id");
    }
    DataDir data = DataDir::from_environment();
    std::string me = resolve_caller(data, self_id, "skrim live psyche-download SELF_ID");
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    std::optional<Perch> perch = skrimery ? open_perch(*skrimery, me) : std::nullopt;
    // The inbox is dereferenced further down without a check of its own, so this test has to come
    // first.
    if (!perch || !perch->registered()) {
        report("NO_PERCH:" + me);
        return exit_failure;
    }
    // The record, then every waiting message as a poll would hand it over; nothing is consumed.
    // Each message is written as it is read, so no message is held whole, let alone the spool.
    if (const Result<void> written = emit(read_record_bytes(*perch).value_or("{}") + "\n");
        !written) {
        throw_system_error("cannot write to stdout", written.error());
    }
    std::size_t waiting = 0;
    const TrustedDir& inbox = *perch->inbox;
    for (const std::string& name : message_names(inbox)) {
        const Result<OpenedMessage> opened = open_spooled_message(inbox, name);
        // A message may be taken by a poll between the listing and this open, so one that does not
        // open is skipped without a report.
        if (!opened || opened->spooled.status != SpoolRead::ok) {
            continue;
        }
        HandoverWrite written = HandoverText(*opened).write_to(standard_output());
        if (written.outcome == HandoverWrite::Outcome::write_failed) {
            throw_system_error("cannot write to stdout", written.error);
        }
        if (written.outcome == HandoverWrite::Outcome::read_failed) {
            std::string what = "cannot read " + inbox.entry_path(name).string();
            // Once part of a message is on stdout, the next one would run on from the broken text,
            // so the command stops here. Otherwise the output is still whole and the loop can go
            // on.
            if (written.cut) {
                throw_system_error(what + " (stdout holds part of it)", written.error);
            }
            report("skrim: " + what + ": " + written.error.message());
            continue;
        }
        // Counts only messages written completely: with three names listed and one unreadable, the
        // report says waiting=2.
        ++waiting;
    }
    report("PSYCHE:" + me + " waiting=" + std::to_string(waiting));
    return exit_ok;
}

}  // namespace

Command live_psyche_download_command() {
    return {.name = "psyche-download",
            .description = "Print your record and waiting messages on stdout without taking them",
            .positionals = {{"SELF_ID", "Your perch id (resolved when left out)"}},
            .run = [](const GivenArguments& given) {
                return run_live_psyche_download(given.value("SELF_ID"));
            }};
}

}  // namespace skrim
