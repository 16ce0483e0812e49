/*
 * Registers the caller's own perch again, for the command `reboot`. An id given on the command
 * line is checked first, then resolve_caller settles which perch is meant, and a fresh
 * registration is written for it. READY is reported only once register_perch has returned.
 */
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/identity.hpp"
#include "skrim/ids.hpp"
#include "skrim/perch.hpp"

namespace skrim {

namespace {

int run_reboot(const std::optional<std::string>& id) {
    if (id) {
        require_valid_id(*id, "perch id");
    }
    DataDir data = DataDir::from_environment();
    std::string me = resolve_caller(data, id, "skrim reboot ID");
    // Registration keeps the inbox, so messages that arrived meanwhile survive the restart.
    register_perch(data, new_registration(me));
    report("READY:" + me);
    return exit_ok;
}

}  // namespace

Command reboot_command() {
    return {.name = "reboot",
            .description = "Register your perch again, keeping its waiting messages",
            .positionals = {{"ID", "Your perch id (resolved when left out)"}},
            .run = [](const GivenArguments& given) { return run_reboot(given.value("ID")); }};
}

}  // namespace skrim
