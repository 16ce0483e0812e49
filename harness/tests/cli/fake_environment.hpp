#pragma once

#include <map>
#include <string>

#include "cli/environment.hpp"

namespace harness::testing {

// A fixed set of variables instead of the process's environment.
inline Environment fake_environment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

}  // namespace harness::testing
