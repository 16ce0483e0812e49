#include "skrim/cli.hpp"

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/errors.hpp"

#ifndef SKRIM_VERSION
#define SKRIM_VERSION "0.0.0"
#endif

namespace skrim {

namespace {

void register_commands(CLI::App& app, CommandAction& action) {
    register_setup(app, action);
    register_stop(app, action);
    register_deliver(app, action);
    register_send(app, action);
    register_reply(app, action);
    register_poll(app, action);
    register_list(app, action);
    register_session_resume(app, action);
    register_cleanup_session(app, action);
    register_reboot(app, action);

    auto* live = app.add_subcommand("live", "Commands for the live group of perches");
    live->require_subcommand(1);
    register_live_commune(*live, action);
    register_live_psyche_download(*live, action);
    register_live_signoff(*live, action);
}

}  // namespace

int run_cli(int argc, char** argv) {
    CLI::App app("Messages between coding-assistant sessions on one machine.", "skrim");
    app.set_version_flag("--version", std::string("skrim ") + SKRIM_VERSION);
    app.require_subcommand(1);
    CommandAction action;
    register_commands(app, action);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << std::endl;
        return kExitOk;
    } catch (const CLI::Success&) {
        // --help: the help of the innermost subcommand named.
        std::cout << app.help() << std::flush;
        return kExitOk;
    } catch (const CLI::ParseError& error) {
        report(std::string("skrim: ") + error.what());
        std::string usage = app.help();
        report(usage.substr(0, usage.find_last_not_of('\n') + 1));
        return kExitUsage;
    }

    try {
        return action();
    } catch (const SkrimError& error) {
        report(std::string("skrim: ") + error.what());
        return error.exit_code();
    } catch (const std::exception& error) {
        report(std::string("skrim: ") + error.what());
        return kExitFailure;
    }
}

}  // namespace skrim
