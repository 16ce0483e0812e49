#include "foundation/error_text.hpp"

#include <cstring>

namespace foundation {
namespace {

// strerror_r is either the GNU one, returning the message, or the XSI one, returning a status
// and leaving the message in the buffer; the overload picked handles whichever is declared.
[[maybe_unused]] const char* message_of(const char* message, const char* /*buffer*/) {
    return message;
}

[[maybe_unused]] const char* message_of(int status, const char* buffer) {
    return status == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string error_text(int error_number) {
    char buffer[256] = {};
    return message_of(strerror_r(error_number, buffer, sizeof buffer), buffer);
}

}  // namespace foundation
