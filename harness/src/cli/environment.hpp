#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace harness {

// Looks up one environment variable by its full name; a function so that tests can hand in a
// fixed set.
using VariableLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
VariableLookup process_variables();

// What each of the harness's variables is for; its name is the program's prefix and this role.
namespace variable {
inline constexpr std::string_view threads = "THREADS";
inline constexpr std::string_view no_capture = "NOCAPTURE";
inline constexpr std::string_view shuffle = "SHUFFLE";
inline constexpr std::string_view shuffle_seed = "SHUFFLE_SEED";
inline constexpr std::string_view time_unit = "TIME_UNIT";
inline constexpr std::string_view time_integration = "TIME_INTEGRATION";
inline constexpr std::string_view time_doctest = "TIME_DOCTEST";
inline constexpr std::string_view backtrace = "BACKTRACE";
inline constexpr std::string_view min_stack = "MIN_STACK";
}  // namespace variable

// Variables that every program reads under the same name, without its prefix.
namespace common_variable {
// Set and not empty: no colour unless asked for (https://no-color.org).
inline constexpr std::string_view no_color = "NO_COLOR";
}  // namespace common_variable

// The environment variables the harness honours, named by the test program's prefix.
class Environment {
  public:
    Environment(std::string prefix, VariableLookup lookup)
        : prefix_(std::move(prefix)), lookup_(std::move(lookup)) {}

    // The full name of a variable, as messages and the help show it.
    std::string name(std::string_view role) const { return prefix_ + std::string(role); }
    std::optional<std::string> value(std::string_view role) const { return lookup_(name(role)); }
    // Set and not "0": the meaning of the on/off variables (harness::is_switched_on).
    bool is_switched_on(std::string_view role) const;
    // A variable of common_variable, by its own name.
    std::optional<std::string> common_value(std::string_view name) const { return lookup_(name); }

  private:
    std::string prefix_;
    VariableLookup lookup_;
};

}  // namespace harness
