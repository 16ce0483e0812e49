#include "command_line.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <deque>
#include <iostream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.hpp"
#include "foundation/escaped_text.hpp"
#include "skrim/console.hpp"
#include "skrim/errors.hpp"

#ifndef SKRIM_VERSION
#define SKRIM_VERSION "0.0.0"
#endif

namespace skrim {

namespace {

using MakeCommand = Command (*)();

constexpr MakeCommand top_level_commands[] = {
    setup_command,           stop_command,  deliver_command, send_command,
    reply_command,           poll_command,  list_command,    session_resume_command,
    cleanup_session_command, reboot_command};
constexpr std::string_view live_group = "live";
constexpr MakeCommand live_commands[] = {live_commune_command, live_psyche_download_command,
                                         live_signoff_command};

// Where the parser writes what one command was given; it outlives the parse.
struct CommandSlots {
    Command command;
    std::string path;                               // "send", "live signoff"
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

// Gives `app` the positionals and flags `slots.command` declares. Once a line parsed for it, its
// callback checks what the declarations cannot say and points `chosen` at it; the command runs
// only after the whole line parsed cleanly, so its own failure is never taken for a usage error.
void declare(CLI::App& app, CommandSlots& slots, const CommandSlots*& chosen) {
    const Command& declared = slots.command;
    std::map<std::string, CLI::Option*, std::less<>> positionals;
    for (const Positional& positional : declared.positionals) {
        auto* option =
            app.add_option(positional.name, slots.values.emplace_back(), positional.help);
        if (positional.required) {
            option->required();
        }
        if (!positional.allowed.empty()) {
            option->check(CLI::IsMember(positional.allowed));
        }
        positionals.emplace(positional.name, option);
    }
    for (const Flag& flag : declared.flags) {
        auto* option = app.add_flag(flag.name, slots.flags.emplace_back(false), flag.help);
        for (const std::string& excluded : flag.excludes) {
            option->excludes(positionals.at(excluded));
        }
    }
    app.callback([&slots, &chosen] {
        if (slots.command.usage_error) {
            if (std::string error = slots.command.usage_error(slots.given()); !error.empty()) {
                throw CLI::ValidationError(error);
            }
        }
        chosen = &slots;
    });
}

// Parses `args`, the words after the program's name or a command's, with `app`; false, and
// nothing said, when the line is not a command to run.
bool parse_quietly(CLI::App& app, std::vector<std::string>::const_iterator first,
                   std::vector<std::string>::const_iterator last) {
    // The parser takes its words last first.
    std::vector<std::string> reversed(std::make_reverse_iterator(last),
                                      std::make_reverse_iterator(first));
    try {
        app.parse(reversed);
    } catch (const CLI::Error&) {
        return false;
    }
    return true;
}

// The parser for every command: the one that prints --help, --version and usage errors.
class CommandLine {
  public:
    CommandLine() : app_("Messages between coding-assistant sessions on one machine.", "skrim") {
        app_.set_version_flag("--version", std::string("skrim ") + SKRIM_VERSION);
        app_.require_subcommand(1);
        for (MakeCommand make : top_level_commands) {
            add(app_, make(), "");
        }
        auto* live =
            app_.add_subcommand(std::string(live_group), "Commands for the live group of perches");
        live->require_subcommand(1);
        for (MakeCommand make : live_commands) {
            add(*live, make(), std::string(live_group) + " ");
        }
    }

    // The command the line chooses, or nullptr.
    const CommandSlots* parse_quietly(const std::vector<std::string>& args) {
        return skrim::parse_quietly(app_, args.begin(), args.end()) ? chosen_ : nullptr;
    }
    // Parses the line, reporting a usage error or printing --help or --version, and runs the
    // command it chooses.
    int run(int argc, char** argv);

  private:
    void add(CLI::App& parent, Command command, const std::string& group) {
        std::string path = group + command.name;
        CommandSlots& slots = slots_.emplace_back(CommandSlots{std::move(command), path, {}, {}});
        declare(*parent.add_subcommand(slots.command.name, slots.command.description), slots,
                chosen_);
    }
    std::string misplaced_word_error() const;
    int usage_error(const std::string& message);

    CLI::App app_;
    std::deque<CommandSlots> slots_;
    const CommandSlots* chosen_ = nullptr;
};

// The parser for the one command a line's first words name, built alone: building every
// command's options is most of a short command's start-up.
class NamedCommand {
  public:
    explicit NamedCommand(const std::vector<std::string>& args) {
        auto named = [&](std::span<const MakeCommand> makers, std::size_t word) {
            std::optional<Command> found;
            for (std::size_t i = 0; i < makers.size() && word < args.size() && !found; ++i) {
                if (Command command = makers[i](); command.name == args[word]) {
                    found = std::move(command);
                }
            }
            return found;
        };
        std::optional<Command> command = named(top_level_commands, 0);
        words_before_ = 1;
        std::string path;
        if (!command && !args.empty() && args[0] == live_group) {
            command = named(live_commands, 1);
            words_before_ = 2;
            path = std::string(live_group) + " ";
        }
        if (command) {
            path += command->name;
            slots_.emplace(CommandSlots{std::move(*command), std::move(path), {}, {}});
            app_.emplace(slots_->command.description, slots_->path);
            declare(*app_, *slots_, chosen_);
        }
    }

    // The command the line chooses, or nullptr when this parser does not take the line.
    const CommandSlots* parse_quietly(const std::vector<std::string>& args) {
        if (!app_ || !skrim::parse_quietly(
                         *app_, std::next(args.begin(), static_cast<std::ptrdiff_t>(words_before_)),
                         args.end())) {
            return nullptr;
        }
        return chosen_;
    }

  private:
    std::optional<CommandSlots> slots_;
    std::optional<CLI::App> app_;
    std::size_t words_before_ = 0;
    const CommandSlots* chosen_ = nullptr;
};

// A word the parser could place nowhere: an unknown command or option. Such a word says more
// than the error the parser reports first (a missing command or argument it would have been).
std::string CommandLine::misplaced_word_error() const {
    const std::vector<std::string> unplaced = app_.remaining(true);
    if (unplaced.empty()) {
        return {};
    }
    const std::string& word = unplaced.front();
    if (word.starts_with('-')) {
        return "unknown option '" + foundation::printable_ascii(word) + "'";
    }
    // The innermost command chosen; a word after one that takes commands names none of them.
    const CLI::App* chosen = &app_;
    std::string path = "skrim";
    while (!chosen->get_subcommands().empty()) {
        chosen = chosen->get_subcommands().front();
        path += " " + chosen->get_name();
    }
    if (chosen->get_require_subcommand_min() > 0) {
        return "unknown command '" + foundation::printable_ascii(word) + "' (see '" + path +
               " --help')";
    }
    return {};
}

int CommandLine::usage_error(const std::string& message) {
    report("skrim: " + message);
    std::string usage = app_.help();
    report(usage.substr(0, usage.find_last_not_of('\n') + 1));
    return exit_usage;
}

// Runs what the line chose: a failure is reported on stderr and becomes the exit code.
int run_chosen(const CommandSlots& chosen) {
    try {
        return chosen.command.run(chosen.given());
    } catch (const SkrimError& error) {
        report(std::string("skrim: ") + error.what());
        return error.exit_code();
    } catch (const std::exception& error) {
        report(std::string("skrim: ") + error.what());
        return exit_failure;
    }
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
    return run_chosen(*chosen_);
}

}  // namespace

std::optional<ChosenCommand> read_command_line(const std::vector<std::string>& args,
                                               CommandLineParser parser) {
    auto chosen_command = [](const CommandSlots* chosen) -> std::optional<ChosenCommand> {
        if (chosen == nullptr) {
            return std::nullopt;
        }
        return ChosenCommand{chosen->path, chosen->given()};
    };
    if (parser == CommandLineParser::named_command) {
        NamedCommand named(args);
        return chosen_command(named.parse_quietly(args));
    }
    CommandLine every;
    return chosen_command(every.parse_quietly(args));
}

int run_command_line(int argc, char** argv) {
    // The parser for the named command alone is tried first. A line it does not take (a usage
    // error, --help, --version) is read again by the whole parser, whose messages and usage text
    // name every command.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    NamedCommand named(args);
    if (const CommandSlots* chosen = named.parse_quietly(args)) {
        return run_chosen(*chosen);
    }
    CommandLine every;
    return every.run(argc, argv);
}

}  // namespace skrim
