#pragma once

#include <algorithm>
#include <chrono>
#include <climits>

namespace process {

// The poll(2) timeout in milliseconds that ends at `deadline`: rounded up so a wait never
// returns just before it, 0 once it has passed.
inline int poll_timeout(std::chrono::steady_clock::time_point deadline) {
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
        return 0;
    }
    auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(milliseconds)>(milliseconds, INT_MAX));
}

}  // namespace process
