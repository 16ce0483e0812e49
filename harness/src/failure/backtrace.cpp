/*
 * Holds one process-wide flag; relaxed order is enough because it publishes no other data between
 * threads.
 */
#include "failure/backtrace.hpp"

#include <atomic>

namespace harness {

namespace {

std::atomic<bool> capture_enabled{false};

}  // namespace

void set_backtrace_capture(bool enabled) {
    capture_enabled.store(enabled, std::memory_order_relaxed);
}

bool backtrace_capture_enabled() {
    return capture_enabled.load(std::memory_order_relaxed);
}

}  // namespace harness
