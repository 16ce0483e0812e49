#include "cli/environment.hpp"

#include <cstdlib>

#include "harness/harness.hpp"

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

namespace {

bool means_on(const std::optional<std::string>& value) {
    return value.has_value() && *value != "0";
}

}  // namespace

bool Environment::is_switched_on(std::string_view role) const {
    return means_on(value(role));
}

bool is_switched_on(std::string_view variable_name) {
    return means_on(process_variables()(variable_name));
}

}  // namespace harness
