#pragma once

#include <chrono>
#include <cstddef>
#include <span>

#include "harness/test_entry.hpp"
#include "run/clock.hpp"
#include "run/completed_test.hpp"
#include "run/test_runner.hpp"

namespace harness {

struct SchedulerSettings {
    std::size_t concurrency = 1;  // tests run at once; 1: one after another
    bool fail_fast = false;       // start no new test after a failure
    bool run_tests = true;        // false: test entries are reported ignored, not run
    bool run_benchmarks = false;  // measure benchmark entries after the tests (else run them once)
    std::size_t stack_size = 0;   // of test threads; 0: the system's default
    std::chrono::milliseconds long_running_after = std::chrono::seconds(60);
    const Clock* clock = &Clock::steady();  // what long_running_after is measured by
    RunnerSettings runner;
};

// Receives what happens, always on the thread that called run_scheduled.
class SchedulerListener {
  public:
    virtual void test_started(const TestEntry& test) = 0;
    // Once per test still running after `long_running_after`, only with concurrency above 1.
    virtual void test_running_long(const TestEntry& test) = 0;
    virtual void test_finished(const CompletedTest& result) = 0;

  protected:
    ~SchedulerListener() = default;
};

// Runs the tests in the given order, each on a thread of its own, at most `concurrency` at once.
// Returns when every started test has finished; a test is never stopped.
void run_scheduled(std::span<const TestEntry> tests, const SchedulerSettings& settings,
                   SchedulerListener& listener);

}  // namespace harness
