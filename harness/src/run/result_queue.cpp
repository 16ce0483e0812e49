/*
 * Hands finished tests, in the order pushed, from the threads that push to the one that pops, with
 * mutex_ guarding results_.
 */
#include "run/result_queue.hpp"

#include <utility>

namespace harness {

void ResultQueue::push(FinishedTest finished) {
    {
        const std::lock_guard lock(mutex_);
        results_.push_back(std::move(finished));
    }
    // Notifies after the lock is released, so the woken thread does not run into a mutex still
    // held here.
    ready_.notify_one();
}

std::optional<FinishedTest> ResultQueue::pop(std::optional<Clock::time_point> deadline,
                                             const Clock& clock) {
    std::unique_lock lock(mutex_);
    const auto has_result = [this] { return !results_.empty(); };
    if (deadline) {
        // False only when the deadline came with no result queued.
        if (!clock.wait_until(lock, ready_, *deadline, has_result)) {
            return std::nullopt;
        }
    } else {
        ready_.wait(lock, has_result);
    }
    FinishedTest finished = std::move(results_.front());
    results_.pop_front();
    return finished;
}

}  // namespace harness
