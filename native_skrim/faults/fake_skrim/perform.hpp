#pragma once

#include <span>
#include <string_view>

#include "script.hpp"

namespace fake_skrim {

// Runs the script for a command line and ends the process as the script says.
[[noreturn]] void perform(const Script& script, std::span<const std::string_view> args);

}  // namespace fake_skrim
