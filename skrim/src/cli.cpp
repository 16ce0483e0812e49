#include "cli.hpp"

#include <CLI/CLI.hpp>
#include <functional>
#include <iostream>
#include <string>

#include "commands/commands.hpp"
#include "console.hpp"
#include "errors.hpp"

#ifndef SKRIM_VERSION
#define SKRIM_VERSION "0.0.0"
#endif

namespace skrim {

namespace {

using Action = std::function<int()>;

std::optional<std::string> given(const CLI::Option* option, const std::string& value) {
    return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
}

// Every subcommand stores what to run; it runs only after the whole line parsed cleanly, so a
// command's own failure is never mistaken for a usage error.
struct Commands {
    Action action;

    std::string setup_id;
    std::string stop_id;
    bool stop_all = false;
    std::string send_target, send_from;
    bool send_deferred = false;
    std::string deliver_target, deliver_from;
    std::string reply_target, reply_my_id;
    std::string poll_id;
    bool poll_setup = false, poll_once = false;
    bool list_verbose = false, list_all = false;
    std::string reboot_id;
    std::string commune_self, download_self, signoff_flag, signoff_self;

    void add_to(CLI::App& app);
};

void Commands::add_to(CLI::App& app) {
    auto* setup = app.add_subcommand("setup", "Register the perch ID, or refresh its record");
    setup->add_option("ID", setup_id, "Perch id")->required();
    setup->callback([this] { action = [this] { return run_setup(setup_id); }; });

    auto* stop = app.add_subcommand("stop", "Remove the perch ID and its waiting messages");
    auto* stop_id_opt = stop->add_option("ID", stop_id, "Perch id");
    stop->add_flag("--all", stop_all, "Stop every perch")->excludes(stop_id_opt);
    stop->callback([this, stop_id_opt] {
        if (!stop_all && stop_id_opt->count() == 0) {
            throw CLI::RequiredError("ID or --all");
        }
        action = [this, stop_id_opt] { return run_stop(given(stop_id_opt, stop_id), stop_all); };
    });

    auto* deliver = app.add_subcommand("deliver", "Send stdin to TARGET as a message from FROM");
    deliver->add_option("TARGET", deliver_target, "Receiving perch id")->required();
    auto* deliver_from_opt =
        deliver->add_option("FROM", deliver_from, "Your perch id (resolved when left out)");
    deliver->callback([this, deliver_from_opt] {
        action = [this, deliver_from_opt] {
            return run_send(SendCommand::kDeliver, deliver_target,
                            given(deliver_from_opt, deliver_from), false);
        };
    });

    auto* send = app.add_subcommand("send", "Send stdin to TARGET as a message from FROM");
    send->add_option("TARGET", send_target, "Receiving perch id")->required();
    auto* send_from_opt =
        send->add_option("FROM", send_from, "Your perch id (resolved when left out)");
    send->add_flag("--deferred", send_deferred,
                   "Do not wake an idle poll; hand over at its next wake-up");
    send->callback([this, send_from_opt] {
        action = [this, send_from_opt] {
            return run_send(SendCommand::kSend, send_target, given(send_from_opt, send_from),
                            send_deferred);
        };
    });

    auto* reply = app.add_subcommand(
        "reply", "Answer TARGET with stdin, when MY_ID has had a message from TARGET");
    reply->add_option("TARGET", reply_target, "Perch id to answer")->required();
    auto* reply_my_id_opt =
        reply->add_option("MY_ID", reply_my_id, "Your perch id (resolved when left out)");
    reply->callback([this, reply_my_id_opt] {
        action = [this, reply_my_id_opt] {
            return run_reply(reply_target, given(reply_my_id_opt, reply_my_id));
        };
    });

    auto* poll = app.add_subcommand(
        "poll", "Wait for messages to ID and print them on stdout, oldest first");
    poll->add_option("ID", poll_id, "Perch id")->required();
    poll->add_flag("--setup", poll_setup, "Register the perch first");
    poll->add_flag("--once", poll_once, "Exit after the first hand-over");
    poll->callback(
        [this] { action = [this] { return run_poll(poll_id, poll_setup, poll_once); }; });

    auto* list = app.add_subcommand("list", "Report the perches on stderr");
    list->add_flag("--verbose", list_verbose, "Add waiting messages and the stored record");
    list->add_flag("--all", list_all, "Include offline perches");
    list->callback([this] { action = [this] { return run_list(list_verbose, list_all); }; });

    auto* resume = app.add_subcommand("session-resume",
                                      "Print the ids of all normal (non-worker) perches on stdout");
    resume->callback([this] { action = [] { return run_session_resume(); }; });

    auto* cleanup =
        app.add_subcommand("cleanup-session", "Remove the perches whose owner process is gone");
    cleanup->callback([this] { action = [] { return run_cleanup_session(); }; });

    auto* reboot =
        app.add_subcommand("reboot", "Register your perch again, keeping its waiting messages");
    auto* reboot_id_opt =
        reboot->add_option("ID", reboot_id, "Your perch id (resolved when left out)");
    reboot->callback([this, reboot_id_opt] {
        action = [this, reboot_id_opt] { return run_reboot(given(reboot_id_opt, reboot_id)); };
    });

    auto* live = app.add_subcommand("live", "Commands for the live group of perches");
    live->require_subcommand(1);

    auto* commune =
        live->add_subcommand("commune", "Send stdin from SELF_ID to every other online perch");
    auto* commune_opt =
        commune->add_option("SELF_ID", commune_self, "Your perch id (resolved when left out)");
    commune->callback([this, commune_opt] {
        action = [this, commune_opt] { return run_live_commune(given(commune_opt, commune_self)); };
    });

    auto* download = live->add_subcommand(
        "psyche-download", "Print your record and waiting messages on stdout without taking them");
    auto* download_opt =
        download->add_option("SELF_ID", download_self, "Your perch id (resolved when left out)");
    download->callback([this, download_opt] {
        action = [this, download_opt] {
            return run_live_psyche_download(given(download_opt, download_self));
        };
    });

    auto* signoff =
        live->add_subcommand("signoff", "Mark your perch signed off (true) or back (false)");
    signoff->add_option("FLAG", signoff_flag, "true or false")
        ->required()
        ->check(CLI::IsMember({"true", "false"}));
    auto* signoff_opt =
        signoff->add_option("SELF_ID", signoff_self, "Your perch id (resolved when left out)");
    signoff->callback([this, signoff_opt] {
        action = [this, signoff_opt] {
            return run_live_signoff(signoff_flag == "true", given(signoff_opt, signoff_self));
        };
    });
}

}  // namespace

int run_cli(int argc, char** argv) {
    CLI::App app("Messages between coding-assistant sessions on one machine.", "skrim");
    app.set_version_flag("--version", std::string("skrim ") + SKRIM_VERSION);
    app.require_subcommand(1);
    Commands commands;
    commands.add_to(app);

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
        return commands.action();
    } catch (const SkrimError& error) {
        report(std::string("skrim: ") + error.what());
        return error.exit_code();
    } catch (const std::exception& error) {
        report(std::string("skrim: ") + error.what());
        return kExitFailure;
    }
}

}  // namespace skrim
