#pragma once

#include <cstddef>
#include <string_view>

namespace harness {

// Names the calling thread after its test, as far as the system keeps names: debuggers and the
// test of the scheduler read it. Each platform names threads its own way (posix/, windows/).
void name_current_thread(std::string_view name) noexcept;

// The stack size the system takes for a thread that asks for at least `requested` bytes; near the
// top of std::size_t, where rounding up would wrap, the largest it could take (such a thread
// cannot be had, and its test runs on the scheduler's thread).
std::size_t usable_stack_size(std::size_t requested) noexcept;

// `size` rounded up to a whole number of `unit`s, or down where up does not fit.
inline std::size_t in_whole_units(std::size_t size, std::size_t unit) noexcept {
    const std::size_t below = size / unit * unit;
    return below == size || below > static_cast<std::size_t>(-1) - unit ? below : below + unit;
}

}  // namespace harness
