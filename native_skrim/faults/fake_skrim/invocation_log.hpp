#pragma once

#include <span>
#include <string_view>

namespace fake_skrim {

// When FAKE_SKRIM_LOG names a file, appends one line for this run: the arguments separated by
// blanks, then " SKRIM_SESSION_ID=" and its value when the variable is set.
void log_invocation(std::span<const std::string_view> args);

}  // namespace fake_skrim
