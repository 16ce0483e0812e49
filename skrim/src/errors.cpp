/*
 * Reports a failed system call as a SkrimError that carries exit_failure and reads "action:
 * reason".
 */
#include "skrim/errors.hpp"

namespace skrim {

void throw_system_error(const std::string& action, foundation::ErrorCode error) {
    throw SkrimError(exit_failure, action + ": " + error.message());
}

}  // namespace skrim
