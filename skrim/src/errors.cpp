/*
 * Turns a system error number into a SkrimError that reads `action: error text`.
 */
#include "skrim/errors.hpp"

#include "foundation/error_text.hpp"

namespace skrim {

void throw_system_error(const std::string& action, int error_number) {
    throw SkrimError(exit_failure, action + ": " + foundation::error_text(error_number));
}

}  // namespace skrim
