/*
 * Turns an error number into text; a SystemError builds its description once, in its constructor,
 * from the number, its kind and the escaped message.
 */
#include "foundation/system_error.hpp"

#include "foundation/error_text.hpp"
#include "foundation/escaped_text.hpp"

namespace foundation {

std::string ErrorCode::message() const {
    return error_text(number_);
}

std::string ErrorCode::description() const {
    return "Os { code: " + std::to_string(number_) + ", kind: " + std::string(kind()) +
           ", message: \"" + escaped_text(message()) + "\" }";
}

SystemError::SystemError(ErrorCode error) : error_(error), description_(error.description()) {}

}  // namespace foundation
