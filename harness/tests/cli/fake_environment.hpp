#pragma once

#include <map>
#include <string>

#include "cli/environment.hpp"

namespace harness::testing {

// The prefix the tests' programs give their variables.
inline constexpr const char* fake_prefix = "TOOL_TEST_";

// A fixed set of variables instead of the process's environment.
inline Environment fake_environment(std::map<std::string, std::string> variables) {
    return {
        fake_prefix,
        [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
            const auto found = variables.find(std::string(name));
            if (found == variables.end()) {
                return std::nullopt;
            }
            return found->second;
        }};
}

}  // namespace harness::testing
