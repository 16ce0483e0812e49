#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace harness {

// Looks up one environment variable; a function so that tests can hand in a fixed set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
Environment process_environment();

// Set and not "0": the meaning of the on/off variables.
bool is_switched_on(const Environment& environment, std::string_view name);

}  // namespace harness
