#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "process/command.hpp"

namespace process {

// The name of an environment entry NAME=VALUE. Windows keeps entries whose name starts with
// "=" (=C:=C:\work, the current folder of each drive): their name runs to the second "=".
std::string_view entry_name(std::string_view entry) noexcept;

// Whether two variable names are the same: exactly on POSIX; on Windows whatever their case.
using SameName = bool (*)(std::string_view, std::string_view);

// The caller's environment entries with the command's changes applied in order: a value
// replaces the first entry of that name where it stands and drops the others, or is added at
// the end; a removal drops every entry of that name.
std::vector<std::string> apply_env_changes(std::vector<std::string> entries,
                                           const std::vector<Command::EnvChange>& changes,
                                           SameName same_name);

}  // namespace process
