#pragma once

#include <spawn.h>

namespace process {

// Adds what keeps every descriptor above 2 out of a posix_spawn child: a closefrom action on
// Linux (linux/), the flag that makes every descriptor not named close-on-exec on macOS
// (macos/). Returns an errno, 0 on success.
int inherit_only_standard_streams(posix_spawn_file_actions_t* actions, short& flags) noexcept;

}  // namespace process
