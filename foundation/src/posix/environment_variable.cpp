/*
 * Copies variables out of the process's environment, by getenv or by walking environ.
 */
#include "foundation/environment_variable.hpp"

#include <cstdlib>

#include "foundation/environ.hpp"

namespace foundation {

std::optional<std::string> environment_variable(std::string_view name) {
    // getenv needs a terminated name, which a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::vector<std::string> environment_entries() {
    std::vector<std::string> entries;
    // A null pointer ends the array.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

}  // namespace foundation
