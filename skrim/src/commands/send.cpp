/*
 * Sends stdin to a target perch in the caller's name, for the commands `deliver` and `send`. Both
 * use one runner and differ in that only `send` can defer a message, and in the hint handed to
 * resolve_caller. The runner checks the ids, resolves the sender and opens the target before it
 * reads stdin and delivers. SENT means that the message was spooled for the target, not that a
 * poll has printed it.
 */
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/delivery.hpp"
#include "skrim/errors.hpp"
#include "skrim/identity.hpp"
#include "skrim/ids.hpp"
#include "skrim/perch.hpp"

namespace skrim {

namespace {

// Chooses only the command name in the hint; whether a message is deferred is passed separately.
enum class SendCommand { deliver, send };

int run_send(SendCommand command, const std::string& target, const std::optional<std::string>& from,
             bool deferred) {
    require_valid_id(target, "target id");
    if (from) {
        require_valid_id(*from, "sender id");
    }
    // The tree is opened once, for the caller and the target alike.
    std::optional<Skrimery> skrimery = Skrimery::open(DataDir::from_environment(), false);
    // Both commands point to `send` with an explicit sender: it is the form that always works.
    const char* name = command == SendCommand::deliver ? "deliver" : "send";
    // For `skrim deliver bob` the hint reads `skrim send TARGET FROM (or skrim deliver bob
    // YOUR_ID)`.
    std::string sender = resolve_caller(
        skrimery ? &*skrimery : nullptr, from,
        std::string("skrim send TARGET FROM (or skrim ") + name + " " + target + " YOUR_ID)");

    // Fail before reading stdin when the target is plainly missing.
    std::optional<Perch> perch = open_registered_perch(skrimery, target);
    if (!perch) {
        report("NO_PERCH:" + target);
        return exit_failure;
    }
    OutgoingMessage message{sender, deferred, read_body_from_stdin(perch->dir)};
    // Reading stdin can take long, and the perch may be stopped meanwhile; the check made above
    // does not cover that time.
    if (deliver_message(*skrimery, *perch, message) == Delivery::no_perch) {
        report("NO_PERCH:" + target);
        return exit_failure;
    }
    report("SENT:" + target);
    return exit_ok;
}

}  // namespace

Command deliver_command() {
    return {.name = "deliver",
            .description = "Send stdin to TARGET as a message from FROM",
            .positionals = {{"TARGET", "Receiving perch id", true},
                            {"FROM", "Your perch id (resolved when left out)"}},
            .run = [](const GivenArguments& given) {
                return run_send(SendCommand::deliver, given.required("TARGET"), given.value("FROM"),
                                false);
            }};
}

Command send_command() {
    return {.name = "send",
            .description = "Send stdin to TARGET as a message from FROM",
            .positionals = {{"TARGET", "Receiving perch id", true},
                            {"FROM", "Your perch id (resolved when left out)"}},
            .flags = {{"--deferred", "Do not wake an idle poll; hand over at its next wake-up"}},
            .run = [](const GivenArguments& given) {
                return run_send(SendCommand::send, given.required("TARGET"), given.value("FROM"),
                                given.flag("--deferred"));
            }};
}

}  // namespace skrim
