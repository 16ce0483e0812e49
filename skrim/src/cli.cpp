#include "skrim/cli.hpp"

#include <CLI/CLI.hpp>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/errors.hpp"

#ifndef SKRIM_VERSION
#define SKRIM_VERSION "0.0.0"
#endif

namespace skrim {

namespace {

// What the chosen subcommand will run. Its callback stores it; it runs only after the whole line
// parsed cleanly, so a command's own failure is never mistaken for a usage error.
using CommandAction = std::function<int()>;

// Where the parser writes what one subcommand was given; it outlives the parse.
struct CommandSlots {
    Command command;
    std::deque<std::optional<std::string>> values;  // deque: the parser keeps references
    std::deque<bool> flags;

    GivenArguments given() const {
        GivenArguments result;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i]) {
                result.set_value(command.positionals[i].name, *values[i]);
            }
        }
        for (std::size_t i = 0; i < flags.size(); ++i) {
            if (flags[i]) {
                result.set_flag(command.flags[i].name);
            }
        }
        return result;
    }
};

class CommandLine {
  public:
    CommandLine() : app_("Messages between coding-assistant sessions on one machine.", "skrim") {
        app_.set_version_flag("--version", std::string("skrim ") + SKRIM_VERSION);
        app_.require_subcommand(1);
        for (auto* make : {setup_command, stop_command, deliver_command, send_command,
                           reply_command, poll_command, list_command, session_resume_command,
                           cleanup_session_command, reboot_command}) {
            add(app_, make());
        }
        auto* live = app_.add_subcommand("live", "Commands for the live group of perches");
        live->require_subcommand(1);
        for (auto* make :
             {live_commune_command, live_psyche_download_command, live_signoff_command}) {
            add(*live, make());
        }
    }

    int run(int argc, char** argv);

  private:
    void add(CLI::App& parent, Command command);
    std::string misplaced_word_error() const;
    int usage_error(const std::string& message);

    CLI::App app_;
    std::deque<CommandSlots> slots_;
    CommandAction action_;
};

void CommandLine::add(CLI::App& parent, Command command) {
    CommandSlots& slots = slots_.emplace_back(CommandSlots{std::move(command), {}, {}});
    const Command& declared = slots.command;
    auto* sub = parent.add_subcommand(declared.name, declared.description);
    std::map<std::string, CLI::Option*, std::less<>> positionals;
    for (const Positional& positional : declared.positionals) {
        auto* option =
            sub->add_option(positional.name, slots.values.emplace_back(), positional.help);
        if (positional.required) {
            option->required();
        }
        if (!positional.allowed.empty()) {
            option->check(CLI::IsMember(positional.allowed));
        }
        positionals.emplace(positional.name, option);
    }
    for (const Flag& flag : declared.flags) {
        auto* option = sub->add_flag(flag.name, slots.flags.emplace_back(false), flag.help);
        for (const std::string& excluded : flag.excludes) {
            option->excludes(positionals.at(excluded));
        }
    }
    sub->callback([this, &slots] {
        GivenArguments given = slots.given();
        if (slots.command.usage_error) {
            if (std::string error = slots.command.usage_error(given); !error.empty()) {
                throw CLI::ValidationError(error);
            }
        }
        action_ = [&slots, given = std::move(given)] { return slots.command.run(given); };
    });
}

// A word the parser could place nowhere: an unknown command or option. Such a word says more
// than the error the parser reports first (a missing command or argument it would have been).
std::string CommandLine::misplaced_word_error() const {
    const std::vector<std::string> unplaced = app_.remaining(true);
    if (unplaced.empty()) {
        return {};
    }
    const std::string& word = unplaced.front();
    if (word.starts_with('-')) {
        return "unknown option '" + printable_ascii(word) + "'";
    }
    // The innermost command chosen; a word after one that takes commands names none of them.
    const CLI::App* chosen = &app_;
    std::string path = "skrim";
    while (!chosen->get_subcommands().empty()) {
        chosen = chosen->get_subcommands().front();
        path += " " + chosen->get_name();
    }
    if (chosen->get_require_subcommand_min() > 0) {
        return "unknown command '" + printable_ascii(word) + "' (see '" + path + " --help')";
    }
    return {};
}

int CommandLine::usage_error(const std::string& message) {
    report("skrim: " + message);
    std::string usage = app_.help();
    report(usage.substr(0, usage.find_last_not_of('\n') + 1));
    return exit_usage;
}

int CommandLine::run(int argc, char** argv) {
    try {
        app_.parse(argc, argv);
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << std::endl;
        return exit_ok;
    } catch (const CLI::Success&) {
        // --help: the help of the innermost subcommand named.
        std::cout << app_.help() << std::flush;
        return exit_ok;
    } catch (const CLI::ParseError& error) {
        std::string misplaced = misplaced_word_error();
        return usage_error(misplaced.empty() ? error.what() : misplaced);
    }

    try {
        return action_();
    } catch (const SkrimError& error) {
        report(std::string("skrim: ") + error.what());
        return error.exit_code();
    } catch (const std::exception& error) {
        report(std::string("skrim: ") + error.what());
        return exit_failure;
    }
}

}  // namespace

int run_cli(int argc, char** argv) {
    CommandLine command_line;
    return command_line.run(argc, argv);
}

}  // namespace skrim
