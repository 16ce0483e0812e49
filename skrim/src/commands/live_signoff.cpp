/*
 * Marks the caller's perch as signed off, or back as a listener, for the command `signoff`. The
 * runner checks a given id, resolves the caller and writes the new state, and a perch whose state
 * could not be set is reported as NO_PERCH with a failing exit status.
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

int run_live_signoff(bool signed_off, const std::optional<std::string>& self_id) {
    if (self_id) {
        require_valid_id(*self_id, "perch id");
    }
    DataDir data = DataDir::from_environment();
    std::string me = resolve_caller(data, self_id, "skrim live signoff true|false SELF_ID");
    if (!set_perch_state(data, me, signed_off ? state_signed_off : state_listener)) {
        report("NO_PERCH:" + me);
        return exit_failure;
    }
    report((signed_off ? "SIGNED_OFF:" : "SIGNED_ON:") + me);
    return exit_ok;
}

}  // namespace

Command live_signoff_command() {
    return {.name = "signoff",
            .description = "Mark your perch signed off (true) or back (false)",
            .positionals = {{"FLAG", "true or false", true, {"true", "false"}},
                            {"SELF_ID", "Your perch id (resolved when left out)"}},
            .run = [](const GivenArguments& given) {
                // Only the exact text "true" signs off; the other value listed for FLAG above
                // takes the listener path.
                return run_live_signoff(given.required("FLAG") == "true", given.value("SELF_ID"));
            }};
}

}  // namespace skrim
