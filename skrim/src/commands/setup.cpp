#include <CLI/CLI.hpp>
#include <memory>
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
    return kExitOk;
}

}  // namespace

void register_setup(CLI::App& app, CommandAction& action) {
    auto id = std::make_shared<std::string>();
    auto* setup = app.add_subcommand("setup", "Register the perch ID, or refresh its record");
    setup->add_option("ID", *id, "Perch id")->required();
    setup->callback([id, &action] { action = [id] { return run_setup(*id); }; });
}

}  // namespace skrim
