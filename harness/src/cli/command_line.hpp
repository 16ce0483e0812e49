#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "cli/environment.hpp"
#include "cli/options.hpp"
#include "harness/error_or.hpp"

namespace harness {

// Parses the arguments after the program name; the error tells what makes the command line
// invalid. Variables that stand in for options (no-capture, shuffle, shuffle seed, time limits)
// are read from the environment. With -h or --help the result has `help` set, else with --version
// `version`, and nothing but the syntax is checked.
ErrorOr<Options> parse_command_line(std::span<const std::string> arguments,
                                    const Environment& environment);

// The number of tests run at once: --test-threads, else the THREADS variable, else the number of
// processors (`processors` 0 meaning unknown, then 1).
ErrorOr<std::size_t> resolve_thread_count(const Options& options, const Environment& environment,
                                          unsigned processors);

// The stack size of test threads from the MIN_STACK variable; 0 (the system's default) when it is
// not set or not a size, as a bad value of it is no error.
std::size_t resolve_stack_size(const Environment& environment);

// Whether the report is coloured: always with --color always; with auto (the default) when the
// standard output is a terminal, the tests run one at a time and NO_COLOR is not set to a
// non-empty value.
bool resolve_color(const Options& options, const Environment& environment, std::size_t concurrency,
                   bool stdout_is_terminal);

}  // namespace harness
