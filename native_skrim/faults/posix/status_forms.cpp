/*
 * Builds the POSIX wording for a skrim's end or failed start; only the exit code and SIGKILL's
 * number are filled in, as decimals.
 */
#include "status_forms.hpp"

#include <csignal>

namespace fault_injection {

std::string exited_status(int code) {
    return "exit status: " + std::to_string(code);
}

std::string killed_status() {
    return "signal: " + std::to_string(SIGKILL) + " (SIGKILL)";
}

int killed_code() {
    return -1;
}

std::string not_found_error() {
    return R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })";
}

}  // namespace fault_injection
