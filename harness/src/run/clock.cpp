/*
 * Implements the Clock interface on the standard steady clock.
 */
#include "run/clock.hpp"

namespace harness {

namespace {

class SteadyClock final : public Clock {
  public:
    time_point now() const override { return std::chrono::steady_clock::now(); }

    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                    time_point deadline, const std::function<bool()>& ready) const override {
        // This overload waits again after a spurious wakeup and, at the deadline, returns what
        // ready() says then.
        return condition.wait_until(lock, deadline, ready);
    }
};

}  // namespace

const Clock& Clock::steady() {
    // Made once, on the first call, even if threads race for it.
    static const SteadyClock clock;
    return clock;
}

}  // namespace harness
