/*
 * Starts the demo program as a child process and turns its end and its two streams into a DemoRun.
 * The environment is settled before the start: inherited variables with the demo's prefix go
 * first, then the caller's are set.
 */
#include "demo_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "foundation/environment_variable.hpp"
#include "process/child.hpp"
#include "process/command.hpp"

namespace harness::testing {

DemoRun run_demo(const std::vector<std::string>& arguments, const DemoSettings& settings) {
    process::Command command(HARNESS_DEMO_PROGRAM);
    for (const std::string& argument : arguments) {
        command.arg(argument);
    }
    for (const std::string& entry : foundation::environment_entries()) {
        const std::string_view variable = entry;
        if (variable.rfind(demo_variable_prefix, 0) == 0) {
            // An entry reads NAME=value, so DEMO_TEST_THREADS=4 gives DEMO_TEST_THREADS.
            command.env_remove(std::string(variable.substr(0, variable.find('='))));
        }
    }
    // Follows the removals, so that a name both inherited and given by the caller ends up set.
    for (const auto& [name, value] : settings.environment) {
        command.env(name, value);
    }
    process::Child child = command.spawn(process::StdinMode::null);
    if (settings.close_stdout_reader) {
        child.take_stdout();
    }
    // Bounded so that a demo that hangs fails its test instead of the whole test run.
    process::TimedOutput run = child.wait_with_output_or_kill(std::chrono::seconds(60));
    if (run.timed_out) {
        // Does not return, so the caller still gets what was captured.
        ADD_FAILURE() << "the demo program ran for over 60 seconds and was killed";
    }
    DemoRun result;
    result.exited = run.output.status.code.has_value();
    // Holds a signal number when exited is false, so callers should check exited first.
    result.status = run.output.status.code.value_or(run.output.status.signal);
    result.out = std::move(run.output.stdout_bytes);
    result.err = std::move(run.output.stderr_bytes);
    return result;
}

}  // namespace harness::testing
