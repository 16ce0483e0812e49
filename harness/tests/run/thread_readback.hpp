#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What the system keeps of the calling thread, read back for the scheduler's tests; each
// platform reads it its own way (posix/, windows/).
namespace harness::testing {

// The thread's name; nullopt where the platform gives no way to read it.
std::optional<std::string> current_thread_name();

// The size of the thread's stack; nullopt where the platform gives no way to read it.
std::optional<std::size_t> current_thread_stack_size();

// What the system keeps of a thread named `name`.
std::string kept_thread_name(std::string_view name);

}  // namespace harness::testing
