#pragma once

#include <string>
#include <vector>

namespace harness {

// SKRIM_TEST_BACKTRACE set to anything but "0"; read once.
bool backtrace_requested();

// The calling thread's frames, innermost first, leaving out the `skip` innermost ones.
// Empty where the platform offers no backtrace.
std::vector<std::string> capture_backtrace(int skip);

}  // namespace harness
