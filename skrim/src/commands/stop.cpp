#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/ids.hpp"
#include "skrim/perch.hpp"
#include "skrim/trash.hpp"

namespace skrim {

namespace {

int run_stop(const std::optional<std::string>& id, bool all) {
    if (all) {
        DataDir data = DataDir::from_environment();
        std::optional<Skrimery> skrimery = Skrimery::open(data, false);
        std::size_t failed = 0;
        for (const std::string& perch_id :
             skrimery ? skrimery->perch_ids() : std::vector<std::string>{}) {
            // A perch that cannot go keeps none of the others: each failure is told with its
            // own cause, and the exit status says that not all were stopped.
            try {
                remove_perch(*skrimery, perch_id);
                report("STOPPED:" + perch_id);
            } catch (const SkrimError& error) {
                report("skrim: cannot stop " + perch_id + ": " + error.what());
                ++failed;
            }
        }
        if (skrimery) {
            empty_trash(skrimery->dir());
        }
        if (failed > 0) {
            report("skrim: " + std::to_string(failed) + " perch(es) could not be stopped");
            return exit_failure;
        }
        report("STOPPED:all");
        return exit_ok;
    }
    require_valid_id(*id, "perch id");
    DataDir data = DataDir::from_environment();
    // Stopping what is not there leaves the same state as stopping it: no perch.
    if (std::optional<Skrimery> skrimery = Skrimery::open(data, false)) {
        remove_perch(*skrimery, *id);
        empty_trash(skrimery->dir());
    }
    report("STOPPED:" + *id);
    return exit_ok;
}

}  // namespace

Command stop_command() {
    return {.name = "stop",
            .description = "Remove the perch ID and its waiting messages",
            .positionals = {{"ID", "Perch id"}},
            .flags = {{"--all", "Stop every perch", {"ID"}}},
            .usage_error =
                [](const GivenArguments& given) {
                    return given.flag("--all") || given.value("ID") ? std::string()
                                                                    : "ID or --all is required";
                },
            .run =
                [](const GivenArguments& given) {
                    return run_stop(given.value("ID"), given.flag("--all"));
                }};
}

}  // namespace skrim
