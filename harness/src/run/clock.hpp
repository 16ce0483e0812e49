#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace harness {

// The time a run reads and waits by: the steady clock, or in tests a clock they move by hand,
// so that whatever depends on time can be checked without sleeping.
class Clock {
  public:
    using time_point = std::chrono::steady_clock::time_point;

    // The steady clock.
    static const Clock& steady();

    virtual ~Clock() = default;

    virtual time_point now() const = 0;

    // Waits on `condition`, whose mutex `lock` holds, until `ready()` holds or `deadline` has
    // come by this clock. Returns ready().
    virtual bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                            time_point deadline, const std::function<bool()>& ready) const = 0;
};

}  // namespace harness
