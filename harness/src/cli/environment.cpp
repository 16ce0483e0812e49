#include "cli/environment.hpp"

#include "foundation/environment_variable.hpp"

namespace harness {

VariableLookup process_variables() {
    return [](std::string_view name) -> std::optional<std::string> {
        // Nothing in a run changes the environment, so reading it from any thread is safe.
        return foundation::environment_variable(name);
    };
}

bool Environment::is_switched_on(std::string_view role) const {
    const std::optional<std::string> set = value(role);
    return set.has_value() && *set != "0";
}

}  // namespace harness
