#pragma once

#include <chrono>

namespace foundation {

// The whole milliseconds from `now` until `deadline`, rounded up so that a wait of that long
// never ends just before it; zero once it has passed, never less.
inline std::chrono::milliseconds time_left(std::chrono::steady_clock::time_point deadline,
                                           std::chrono::steady_clock::time_point now) {
    if (deadline <= now) {
        return std::chrono::milliseconds::zero();
    }
    return std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
}

inline std::chrono::milliseconds time_left(std::chrono::steady_clock::time_point deadline) {
    return time_left(deadline, std::chrono::steady_clock::now());
}

}  // namespace foundation
