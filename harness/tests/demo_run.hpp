#pragma once

#include <map>
#include <string>
#include <vector>

namespace harness::testing {

// What a run of the demo program (demo_program.cpp) gave.
struct DemoRun {
    bool exited = false;  // false: ended by a signal
    int status = -1;      // exit status, or the signal number
    std::string out;
    std::string err;
};

struct DemoSettings {
    // Set for the demo, on top of this process's environment without any of the demo's own
    // variables, so that the caller's settings cannot leak into a run.
    std::map<std::string, std::string> environment;
    // Close the reading end of the demo's standard output at once, as a reader that left would.
    bool close_stdout_reader = false;
};

// The prefix of the environment variables the demo program hands to the harness.
inline constexpr const char* demo_variable_prefix = "DEMO_TEST_";
// What the demo program adds to --help.
inline constexpr const char* demo_program_help = "Demo notes:\n    the demo's own help text\n";
// What the demo program prints for --version.
inline constexpr const char* demo_program_version = "harness_demo 1.2.3\nbuilt for the tests\n";

// Runs the demo to its end with both output streams captured and standard input empty.
DemoRun run_demo(const std::vector<std::string>& arguments, const DemoSettings& settings = {});

}  // namespace harness::testing
