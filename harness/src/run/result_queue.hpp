#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "run/clock.hpp"
#include "run/completed_test.hpp"

namespace harness {

// A finished test together with the number its scheduler gave it.
struct FinishedTest {
    std::size_t id = 0;
    CompletedTest result;
};

// Carries results from the test threads to the thread that reports them.
class ResultQueue {
  public:
    void push(FinishedTest finished);

    // Waits for the next result; without a deadline as long as it takes, with one until it has
    // come by `clock`.
    std::optional<FinishedTest> pop(std::optional<Clock::time_point> deadline, const Clock& clock);

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<FinishedTest> results_;
};

}  // namespace harness
