#include <CLI/CLI.hpp>
#include <memory>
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
    if (!set_perch_state(data, me, signed_off ? kStateSignedOff : kStateListener)) {
        report("NO_PERCH:" + me);
        return kExitFailure;
    }
    report((signed_off ? "SIGNED_OFF:" : "SIGNED_ON:") + me);
    return kExitOk;
}

}  // namespace

void register_live_signoff(CLI::App& live, CommandAction& action) {
    struct Arguments {
        std::string flag;
        std::optional<std::string> self_id;
    };
    auto arguments = std::make_shared<Arguments>();
    auto* signoff =
        live.add_subcommand("signoff", "Mark your perch signed off (true) or back (false)");
    signoff->add_option("FLAG", arguments->flag, "true or false")
        ->required()
        ->check(CLI::IsMember({"true", "false"}));
    signoff->add_option("SELF_ID", arguments->self_id, "Your perch id (resolved when left out)");
    signoff->callback([arguments, &action] {
        action = [arguments] {
            return run_live_signoff(arguments->flag == "true", arguments->self_id);
        };
    });
}

}  // namespace skrim
