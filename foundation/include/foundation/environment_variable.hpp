#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The value of a variable of this process's environment, as UTF-8 (Windows keeps it as UTF-16);
// empty when the variable is not set. Nothing in a run changes the environment, so any thread
// may read it.
std::optional<std::string> environment_variable(std::string_view name);

// Every variable of this process's environment as "NAME=VALUE", in the order the system keeps
// them. On Windows that includes the entries whose name starts with "=" (=C:=C:\work).
std::vector<std::string> environment_entries();

}  // namespace foundation
