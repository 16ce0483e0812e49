#include "status_forms.hpp"

#include "foundation/system_error.hpp"

namespace fault_injection {

std::string exited_status(int code) {
    return "exit code: " + std::to_string(code);
}

// The fake ends as an access violation does: STATUS_ACCESS_VIOLATION, whose top bit is set.
std::string killed_status() {
    return "exit code: 0xc0000005";
}

int killed_code() {
    return static_cast<int>(0xC0000005U);
}

// ERROR_FILE_NOT_FOUND; the message is the system's own, in its language.
std::string not_found_error() {
    return R"(Os { code: 2, kind: NotFound, message: ")" + foundation::SystemError(2).message() +
           R"(" })";
}

}  // namespace fault_injection
