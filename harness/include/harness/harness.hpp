#pragma once

#include <span>
#include <string_view>

#include "harness/error_or.hpp"
#include "harness/failure.hpp"
#include "harness/output.hpp"
#include "harness/test_entry.hpp"

namespace harness {

// What the test program tells the harness about itself.
struct ProgramSettings {
    // Prefix of the environment variables the harness honours: "TOOL_TEST_" gives
    // TOOL_TEST_THREADS, TOOL_TEST_NOCAPTURE, TOOL_TEST_SHUFFLE, TOOL_TEST_SHUFFLE_SEED,
    // TOOL_TEST_TIME_UNIT, TOOL_TEST_TIME_INTEGRATION, TOOL_TEST_TIME_DOCTEST,
    // TOOL_TEST_BACKTRACE and TOOL_TEST_MIN_STACK.
    std::string_view environment_prefix;
    // Added to the end of --help after an empty line, for what the program adds of its own (its
    // variables, say); each line ends with a line feed. Empty: nothing is added.
    std::string_view help{};
    // What --version prints: the program's name and version, and whatever else tells one build
    // from another; each line ends with a line feed. Empty: --version prints nothing.
    std::string_view version{};
    // Asked before the tests run (not for --help, --version or --list): an Error when a
    // variable of the program's own is unusable, which stops the run as an invalid command line
    // does ("error: " and its message, exit status 101). Empty: nothing to check.
    ErrorOr<void> (*check_environment)(){};
    // For a program whose tests leave processes or files behind when they are cut short: called
    // once when an interrupt arrives while tests run (SIGINT, SIGTERM or SIGHUP; on Windows
    // Ctrl-C or Ctrl-Break), on a thread of its own, with the report stopped; the program then
    // ends as the interrupt would have ended it. A signal the program was started with ignored
    // stays ignored. Empty: interrupts keep their default handling.
    void (*on_interrupt)() noexcept {};
};

// True when the environment variable is set to anything but "0": the one meaning of an on/off
// variable, the harness's own (NOCAPTURE, SHUFFLE, BACKTRACE) and the program's alike.
bool is_switched_on(std::string_view variable_name);

// Parses the command line, runs the selected tests of the registry and prints the report.
// Returns the process exit status: 0 when every selected test passed, 101 otherwise.
int test_main(int argc, const char* const* argv, std::span<const TestEntry> registry,
              const ProgramSettings& settings);

}  // namespace harness
