#pragma once

#include <string>
#include <vector>

namespace harness {

// Whether a failure captures the frames where it was raised. Off until the test program asks
// for backtraces; set before any test starts.
void set_backtrace_capture(bool enabled);
bool backtrace_capture_enabled();

// The calling thread's frames, innermost first, leaving out the `skip` innermost ones of the
// caller (this function's own is never shown). Each names its function, demangled, where the
// program exports it, else its module and offset. Empty where the platform offers no backtrace.
std::vector<std::string> capture_backtrace(int skip);

}  // namespace harness
