#include "errors.hpp"

#include <cstring>

namespace skrim {

namespace {

// strerror_r comes in a GNU flavour (returns the text) and an XSI one (fills the buffer).
[[maybe_unused]] const char* strerror_text(int status, const char* buffer) {
    return status == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* strerror_text(const char* text, const char* /*buffer*/) {
    return text;
}

// The system's message for an errno value; unlike strerror, safe while other threads run.
std::string error_text(int error_number) {
    char buffer[256] = {};
    return strerror_text(strerror_r(error_number, buffer, sizeof buffer), buffer);
}

}  // namespace

void throw_system_error(const std::string& action, int error_number) {
    throw SkrimError(kExitFailure, action + ": " + error_text(error_number));
}

}  // namespace skrim
