#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What the shared tests expect where the platforms differ; tests/posix and tests/windows each
// define these.
namespace harness::testing {

// Whether a failure's frames can be captured (execinfo's backtrace, CaptureStackBackTrace), and
// whether each is named after its function (dladdr) rather than its module and offset.
bool captures_frames();
bool names_frames_after_functions();

// The calling thread's name, as the system keeps it; nullopt where the platform gives no way to
// read it.
std::optional<std::string> current_thread_name();

// The size of the calling thread's stack; nullopt where the platform gives no way to read it.
std::optional<std::size_t> current_thread_stack_size();

// What the system keeps of a thread named `name`.
std::string kept_thread_name(std::string_view name);

}  // namespace harness::testing
