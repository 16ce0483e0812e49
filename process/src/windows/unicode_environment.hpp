#pragma once

#include <string>

#include "process/command.hpp"

namespace process {

// The environment block CreateProcessW takes (with CREATE_UNICODE_ENVIRONMENT): this process's
// variables with the command's changes, each "NAME=VALUE" and a NUL, in the order Windows keeps
// them (sorted by name, whatever the case), and a NUL at the end.
std::wstring environment_block(const Command& command);

}  // namespace process
