#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <variant>

#include "cli/environment.hpp"
#include "cli/options.hpp"

namespace harness {

// An invalid command line; printed as "error: " and the message.
struct CommandLineError {
    std::string message;

    bool operator==(const CommandLineError&) const = default;
};

// Parses the arguments after the program name. Variables that stand in for options
// (no-capture, shuffle, shuffle seed, time limits) are read from the environment.
// With -h or --help the result has `help` set and nothing but the syntax is checked.
std::variant<Options, CommandLineError> parse_command_line(std::span<const std::string> arguments,
                                                           const Environment& environment);

// The number of tests run at once: --test-threads, else the THREADS variable, else the number of
// processors (`processors` 0 meaning unknown, then 1).
std::variant<std::size_t, CommandLineError> resolve_thread_count(const Options& options,
                                                                 const Environment& environment,
                                                                 unsigned processors);

}  // namespace harness
