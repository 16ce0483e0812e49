#pragma once

#include <map>
#include <string>
#include <vector>

namespace harness::testing {

struct ChildResult {
    bool exited = false;  // false: ended by a signal
    int status = -1;      // exit status, or the signal number
    std::string out;
    std::string err;
};

struct ChildSettings {
    // Set for the child, on top of this process's environment without any SKRIM_TEST_ variable.
    std::map<std::string, std::string> environment;
    // Close the reading end of the child's standard output at once, as a reader that left would.
    bool close_stdout_reader = false;
};

// Runs the program to its end with both output streams captured (drained at once) and
// standard input empty.
ChildResult run_child(const std::string& program, const std::vector<std::string>& arguments,
                      const ChildSettings& settings = {});

}  // namespace harness::testing
