#include "cli/environment.hpp"

#include <cstdlib>

namespace harness {

VariableLookup process_variables() {
    return [](std::string_view name) -> std::optional<std::string> {
        // Nothing in a run changes the environment, so reading it from any thread is safe.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

bool Environment::is_switched_on(std::string_view role) const {
    const std::optional<std::string> set = value(role);
    return set.has_value() && *set != "0";
}

}  // namespace harness
