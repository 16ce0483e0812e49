#pragma once

#include <chrono>
#include <string>

#include "process/command.hpp"

// A command for the helper child program in the given mode.
inline process::Command test_child(std::string mode) {
    process::Command command(PROCESS_TEST_CHILD);
    command.arg(std::move(mode));
    return command;
}

// A deadline for waits and reads that only a broken one reaches.
inline constexpr std::chrono::seconds far_deadline{30};
