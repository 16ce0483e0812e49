/*
 * Sends one body from stdin to the other online perches that have not signed off. The caller's own
 * perch is settled first, then the targets are gathered, and only then is each one delivered to,
 * with the sends and failures counted for the closing report.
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

int run_live_commune(const std::optional<std::string>& self_id) {
    if (self_id) {
        require_valid_id(*self_id, "perch id");
    }
    std::optional<Skrimery> skrimery = Skrimery::open(DataDir::from_environment(), false);
    std::string me =
        resolve_caller(skrimery ? &*skrimery : nullptr, self_id, "skrim live commune SELF_ID");
    std::optional<Perch> mine = open_registered_perch(skrimery, me);
    if (!mine) {
        report("NO_PERCH:" + me);
        return exit_failure;
    }
    // Read only once the caller is known to have a registered perch, so a NO_PERCH ending leaves
    // stdin unread. The same message then serves each target.
    OutgoingMessage message{me, false, read_body_from_stdin(mine->dir)};
    std::vector<std::string> targets;
    if (skrimery) {
        for_each_perch(*skrimery, [&](const Perch& perch) {
            if (perch.id == me) {
                return;
            }
            // A signed-off perch has left the live group.
            auto bytes = read_record_bytes(perch);
            if (!is_online(*skrimery, perch, bytes)) {
                return;
            }
            auto record = bytes ? parse_record(*bytes) : std::nullopt;
            // An online perch whose record cannot be read or parsed is still a target; only a
            // record that says signed off leaves it out.
            if (!record || record->state != state_signed_off) {
                targets.push_back(perch.id);
            }
        });
    }
    std::size_t reached = 0;
    std::size_t failed = 0;
    for (const std::string& id : targets) {
        // A target that cannot be reached keeps none of the others from their message.
        try {
            // Opened anew, because the perch may have gone since the ids were gathered. A target
            // that is gone, or whose delivery is not sent, counts neither as reached nor as
            // failed.
            std::optional<Perch> perch = open_registered_perch(skrimery, id);
            if (perch && deliver_message(*skrimery, *perch, message) == Delivery::sent) {
                report("SENT:" + id);
                ++reached;
            }
        } catch (const SkrimError& error) {
            report("skrim: cannot send to " + id + ": " + error.what());
            ++failed;
        }
    }
    report("COMMUNED:" + std::to_string(reached));
    // With three targets, one sent, one gone and one that threw, the report says COMMUNED:1 and
    // the exit code is exit_failure.
    return failed > 0 ? exit_failure : exit_ok;
}

}  // namespace

Command live_commune_command() {
    return {.name = "commune",
            .description = "Send stdin from SELF_ID to every other online perch",
            .positionals = {{"SELF_ID", "Your perch id (resolved when left out)"}},
            .run = [](const GivenArguments& given) {
                return run_live_commune(given.value("SELF_ID"));
            }};
}

}  // namespace skrim
