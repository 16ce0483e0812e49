#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/command.hpp"

namespace skrim {

// The parser built for every command, or for the command a line's first words name alone: the
// cheap one skrim tries first, so it must read every line it takes as the whole one does.
enum class CommandLineParser { every_command, named_command };

// What a command line chooses: the command ("send", "live signoff") and what it is given.
struct ChosenCommand {
    std::string path;
    GivenArguments given;

    bool operator==(const ChosenCommand&) const = default;
};

// Parses the command line, runs the chosen command and returns the exit code: 0 success,
// 1 failure, 2 usage error (with "Usage:" text on stderr). --help and --version go to stdout.
int run_command_line(int argc, char** argv);

// Reads `args` (the words after the program's name) without running or printing anything.
// Nothing when the line is not a command to run: a usage error, --help or --version.
std::optional<ChosenCommand> read_command_line(const std::vector<std::string>& args,
                                               CommandLineParser parser);

}  // namespace skrim
