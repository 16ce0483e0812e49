// A child program for the tests of replace_current_process: becomes argv[1] with the arguments
// after it. Should that fail: the error on stderr and exit code 3.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/system_error.hpp"
#include "process/replace_current_process.hpp"

int main(int argc, char** argv) {
    try {
        process::replace_current_process(
            argc > 1 ? argv[1] : "",
            std::vector<std::string>(argv + (argc > 2 ? 2 : argc), argv + argc));
    } catch (const foundation::SystemError& error) {
        std::fputs(error.what(), stderr);
    }
    return 3;
}
