/*
 * Formats the description once, at construction, so what() only returns a stored string.
 */
#include "foundation/system_error.hpp"

#include "foundation/error_text.hpp"
#include "foundation/escaped_text.hpp"

namespace foundation {

// code_ is set before the body because kind() and message() depend on it.
SystemError::SystemError(int code) : code_(code) {
    description_ = "Os { code: " + std::to_string(code_) + ", kind: " + std::string(kind()) +
                   ", message: \"" + escaped_text(message()) + "\" }";
}

std::string SystemError::message() const {
    return error_text(code_);
}

}  // namespace foundation
