/*
 * Registers the perch with the given id, for the command `setup`. Unlike `reboot`, it requires the
 * id and does not resolve the caller, so the id is checked before the data directory is looked up.
 */
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/ids.hpp"
#include "skrim/perch.hpp"

namespace skrim {

namespace {

int run_setup(const std::string& id) {
    require_valid_id(id, "perch id");
    DataDir data = DataDir::from_environment();
    register_perch(data, new_registration(id));
    report("READY:" + id);
    return exit_ok;
}

}  // namespace

Command setup_command() {
    return {.name = "setup",
            .description = "Register the perch ID, or refresh its record",
            .positionals = {{"ID", "Perch id", true}},
            .run = [](const GivenArguments& given) { return run_setup(given.required("ID")); }};
}

}  // namespace skrim
