#pragma once

#include <cstddef>
#include <string_view>

namespace harness {

// Names the calling thread after its test, as far as the system keeps names: debuggers and the
// test of the scheduler read it. Each platform names threads its own way (posix/, windows/).
void name_current_thread(std::string_view name) noexcept;

// The stack size the system takes for a thread that asks for at least `requested` bytes.
std::size_t usable_stack_size(std::size_t requested) noexcept;

}  // namespace harness
