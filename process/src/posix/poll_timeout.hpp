#pragma once

#include <algorithm>
#include <chrono>
#include <climits>

#include "foundation/deadline.hpp"

namespace process {

// The poll(2) timeout in milliseconds that ends at `deadline`: rounded up so a wait never
// returns just before it, 0 once it has passed.
inline int poll_timeout(std::chrono::steady_clock::time_point deadline) {
    const auto milliseconds = foundation::time_left(deadline).count();
    return static_cast<int>(std::min<decltype(milliseconds)>(milliseconds, INT_MAX));
}

}  // namespace process
