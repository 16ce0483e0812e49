#include "cli/environment.hpp"

#include <cstdlib>

namespace harness {

Environment process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // Nothing in a run changes the environment, so reading it from any thread is safe.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

bool is_switched_on(const Environment& environment, std::string_view name) {
    const std::optional<std::string> value = environment(name);
    return value.has_value() && *value != "0";
}

}  // namespace harness
