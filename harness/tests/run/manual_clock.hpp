#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "run/clock.hpp"

namespace harness::testing {

// A clock that stands still until the test moves it. One thread at a time may wait by it (the
// scheduler's); advance() wakes that wait, so no test needs to sleep for time to pass.
class ManualClock final : public Clock {
  public:
    time_point now() const override { return time_point(std::chrono::nanoseconds(now_.load())); }

    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                    time_point deadline, const std::function<bool()>& ready) const override {
        {
            const std::lock_guard guard(waiter_mutex_);
            waiter_ = Waiter{lock.mutex(), &condition};
        }
        waiter_changed_.notify_all();
        // Registered while `lock` is held: advance() takes the same mutex before it notifies,
        // so its wake-up cannot fall between this check and the wait.
        condition.wait(lock, [&] { return ready() || now() >= deadline; });
        {
            const std::lock_guard guard(waiter_mutex_);
            waiter_ = Waiter{};
        }
        return ready();
    }

    // Moves the time on, without waking anybody: for runs that do not wait by the clock.
    void advance(std::chrono::nanoseconds step) { now_ += step.count(); }

    // Waits until a thread waits by the clock, moves the time on and wakes it. Only while the
    // waiter cannot stop waiting on its own (a test it waits for is held).
    void advance_waiter(std::chrono::nanoseconds step) {
        Waiter waiter;
        {
            std::unique_lock guard(waiter_mutex_);
            waiter_changed_.wait(guard, [this] { return waiter_.mutex != nullptr; });
            waiter = waiter_;
        }
        const std::lock_guard waiter_lock(*waiter.mutex);
        now_ += step.count();
        waiter.condition->notify_all();
    }

  private:
    struct Waiter {
        std::mutex* mutex = nullptr;
        std::condition_variable* condition = nullptr;
    };

    std::atomic<std::chrono::nanoseconds::rep> now_{0};
    mutable std::mutex waiter_mutex_;
    mutable std::condition_variable waiter_changed_;
    mutable Waiter waiter_;
};

}  // namespace harness::testing
