#pragma once

#include <string.h>

#include <string>

namespace skrim_test {

namespace detail {

// strerror_r comes in a GNU flavour (returns the text) and an XSI one (fills the buffer).
[[maybe_unused]] inline const char* strerror_text(int status, const char* buffer) {
    return status == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] inline const char* strerror_text(const char* text, const char* /*buffer*/) {
    return text;
}

}  // namespace detail

// The system's message for an errno value; unlike strerror, safe while other threads run.
inline std::string error_text(int error_number) {
    char buffer[256] = {};
    return detail::strerror_text(strerror_r(error_number, buffer, sizeof buffer), buffer);
}

}  // namespace skrim_test
