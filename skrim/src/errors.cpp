#include "errors.hpp"

#include <cstring>

namespace skrim {

void throw_system_error(const std::string& action, int error_number) {
    throw SkrimError(kExitFailure, action + ": " + std::strerror(error_number));
}

}  // namespace skrim
