#include "run/scheduler.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.hpp"

namespace harness {
namespace {

using namespace std::chrono_literals;

// Records what the scheduler reports, as "start:NAME", "long:NAME" and "end:NAME:OUTCOME".
class RecordingListener final : public SchedulerListener {
  public:
    void test_started(const TestEntry& test) override {
        check_thread();
        events.push_back("start:" + std::string(test.name));
    }
    void test_running_long(const TestEntry& test) override {
        check_thread();
        events.push_back("long:" + std::string(test.name));
    }
    void test_finished(const CompletedTest& result) override {
        check_thread();
        events.push_back("end:" + std::string(result.entry.name) + ":" +
                         outcome_name(result.outcome));
        results.push_back(result);
    }

    std::vector<std::string> events;
    std::vector<CompletedTest> results;

  private:
    static std::string outcome_name(TestOutcome outcome) {
        switch (outcome) {
            case TestOutcome::passed:
                return "ok";
            case TestOutcome::ignored:
                return "ignored";
            case TestOutcome::benchmarked:
                return "bench";
            default:
                return "failed";
        }
    }
    // Reports come on the thread that runs the scheduler, never on a test thread.
    void check_thread() const { EXPECT_EQ(std::this_thread::get_id(), owner_); }

    std::thread::id owner_ = std::this_thread::get_id();
};

SchedulerSettings with_threads(std::size_t concurrency) {
    SchedulerSettings settings;
    settings.concurrency = concurrency;
    return settings;
}

void passes() {}
void fails() {
    fail("expected failure");
}

TEST(Scheduler, OneThreadRunsTestsOneAfterAnotherInOrder) {
    const std::vector<TestEntry> tests{
        {"b_first", passes, {}}, {"a_second", fails, {}}, {"c_third", passes, {}}};
    RecordingListener listener;
    run_scheduled(tests, with_threads(1), listener);
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"start:b_first", "end:b_first:ok", "start:a_second",
                                        "end:a_second:failed", "start:c_third", "end:c_third:ok"}));
}

std::mutex gate_mutex;
std::condition_variable gate_changed;
int running_now = 0;
int most_running = 0;
int missed_meetings = 0;

// Waits (at most `bound`) until `wanted` tests run at once, then lingers; records the peak.
void meet(int wanted, std::chrono::milliseconds bound, std::chrono::milliseconds linger) {
    std::unique_lock lock(gate_mutex);
    most_running = std::max(most_running, ++running_now);
    gate_changed.notify_all();
    // The peak, not the current count: the first to leave must not strand the others.
    if (!gate_changed.wait_for(lock, bound, [&] { return most_running >= wanted; })) {
        ++missed_meetings;
    }
    lock.unlock();
    std::this_thread::sleep_for(linger);
    lock.lock();
    --running_now;
}

TEST(Scheduler, RunsAsManyTestsAtOnceAsAsked) {
    {
        const std::lock_guard lock(gate_mutex);
        running_now = most_running = missed_meetings = 0;
    }
    // Three tests that each wait for the other two: they meet only when all three run at the
    // same time.
    const auto meet_three = [] { meet(3, 5000ms, 0ms); };
    const std::vector<TestEntry> tests{
        {"a", meet_three, {}}, {"b", meet_three, {}}, {"c", meet_three, {}}};
    RecordingListener listener;
    run_scheduled(tests, with_threads(3), listener);
    EXPECT_EQ(missed_meetings, 0);
    EXPECT_EQ(most_running, 3);
}

TEST(Scheduler, NeverRunsMoreTestsAtOnceThanAsked) {
    {
        const std::lock_guard lock(gate_mutex);
        running_now = most_running = missed_meetings = 0;
    }
    // Each test waits a while for more company than two threads allow.
    const auto crowd = [] { meet(4, 100ms, 10ms); };
    const std::vector<TestEntry> tests{
        {"t1", crowd, {}}, {"t2", crowd, {}}, {"t3", crowd, {}}, {"t4", crowd, {}}};
    RecordingListener listener;
    run_scheduled(tests, with_threads(2), listener);
    EXPECT_EQ(most_running, 2);
    EXPECT_EQ(listener.results.size(), 4u);
}

std::atomic<bool> first_failed{false};

TEST(Scheduler, FailFastStartsNoNewTestAfterAFailure) {
    const std::vector<TestEntry> tests{{"a", fails, {}}, {"b", passes, {}}, {"c", passes, {}}};
    SchedulerSettings settings = with_threads(1);
    settings.fail_fast = true;
    RecordingListener sequential;
    run_scheduled(tests, settings, sequential);
    EXPECT_EQ(sequential.events, (std::vector<std::string>{"start:a", "end:a:failed"}));

    // In parallel the test already running still ends and is reported.
    first_failed = false;
    const std::vector<TestEntry> parallel_tests{{"fails_first",
                                                 [] {
                                                     first_failed = true;
                                                     fail("stop here");
                                                 },
                                                 {}},
                                                {"still_running",
                                                 [] {
                                                     while (!first_failed) {
                                                         std::this_thread::sleep_for(1ms);
                                                     }
                                                     std::this_thread::sleep_for(200ms);
                                                 },
                                                 {}},
                                                {"never_started", passes, {}}};
    settings.concurrency = 2;
    RecordingListener parallel;
    run_scheduled(parallel_tests, settings, parallel);
    EXPECT_EQ(parallel.events,
              (std::vector<std::string>{"start:fails_first", "start:still_running",
                                        "end:fails_first:failed", "end:still_running:ok"}));
}

TEST(Scheduler, ReportsALongRunningTestOnceWithoutStoppingIt) {
    const std::vector<TestEntry> tests{{"slow", [] { std::this_thread::sleep_for(300ms); }, {}},
                                       {"quick", passes, {}}};
    SchedulerSettings settings = with_threads(2);
    settings.long_running_after = 50ms;
    RecordingListener parallel;
    run_scheduled(tests, settings, parallel);
    EXPECT_EQ(std::count(parallel.events.begin(), parallel.events.end(), "long:slow"), 1);
    EXPECT_EQ(std::count(parallel.events.begin(), parallel.events.end(), "long:quick"), 0);
    const auto long_at = std::find(parallel.events.begin(), parallel.events.end(), "long:slow");
    const auto end_at = std::find(parallel.events.begin(), parallel.events.end(), "end:slow:ok");
    EXPECT_LT(long_at, end_at);

    // One after another there is no such report.
    settings.concurrency = 1;
    RecordingListener sequential;
    run_scheduled(tests, settings, sequential);
    EXPECT_EQ(std::count(sequential.events.begin(), sequential.events.end(), "long:slow"), 0);
}

std::atomic<int> ignored_runs{0};

TEST(Scheduler, IgnoredTestsAreReportedWithoutRunning) {
    ignored_runs = 0;
    TestAttributes ignored;
    ignored.ignored = true;
    const std::vector<TestEntry> tests{{"skipped", [] { ++ignored_runs; }, ignored},
                                       {"runs", [] { ++ignored_runs; }, {}}};
    RecordingListener listener;
    run_scheduled(tests, with_threads(2), listener);
    EXPECT_EQ(ignored_runs, 1);
    EXPECT_NE(std::find(listener.events.begin(), listener.events.end(), "end:skipped:ignored"),
              listener.events.end());

    // Benchmarks only (--bench): tests are reported ignored, not run.
    ignored_runs = 0;
    SchedulerSettings settings = with_threads(2);
    settings.run_tests = false;
    settings.run_benchmarks = true;
    RecordingListener bench_only;
    run_scheduled(tests, settings, bench_only);
    EXPECT_EQ(ignored_runs, 0);
    EXPECT_EQ(bench_only.results.size(), 2u);
}

std::atomic<int> benchmark_calls{0};

TEST(Scheduler, BenchmarksAreMeasuredAfterTestsOrRunOnceAsTests) {
    TestAttributes benchmark;
    benchmark.type = EntryType::benchmark;
    const std::vector<TestEntry> entries{{"a_bench", [] { ++benchmark_calls; }, benchmark},
                                         {"b_test", passes, {}}};
    benchmark_calls = 0;
    RecordingListener as_tests;
    run_scheduled(entries, with_threads(1), as_tests);
    EXPECT_EQ(benchmark_calls, 1);
    EXPECT_EQ(as_tests.events.front(), "start:a_bench");

    benchmark_calls = 0;
    SchedulerSettings settings = with_threads(2);
    settings.run_benchmarks = true;
    RecordingListener measured;
    run_scheduled(entries, settings, measured);
    EXPECT_GT(benchmark_calls, 1);
    EXPECT_EQ(measured.events, (std::vector<std::string>{"start:b_test", "end:b_test:ok",
                                                         "start:a_bench", "end:a_bench:bench"}));
}

std::mutex seen_mutex;
std::set<std::thread::id> seen_threads;
std::set<std::string> seen_names;
std::vector<std::size_t> seen_stacks;

TEST(Scheduler, EachTestHasItsOwnThreadNamedAfterIt) {
    {
        const std::lock_guard lock(gate_mutex);
        running_now = most_running = missed_meetings = 0;
    }
    seen_threads.clear();
    seen_names.clear();
    seen_stacks.clear();
    // The tests meet, so that all three threads are alive at once and their ids distinct.
    const auto record = [] {
        {
            const std::lock_guard lock(seen_mutex);
            seen_threads.insert(std::this_thread::get_id());
#if defined(__GLIBC__)
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            seen_names.insert(name);
            pthread_attr_t attributes;
            std::size_t stack = 0;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getstacksize(&attributes, &stack);
                pthread_attr_destroy(&attributes);
            }
            seen_stacks.push_back(stack);
#endif
        }
        meet(3, 5000ms, 0ms);
    };
    const std::vector<TestEntry> tests{
        {"one", record, {}}, {"two", record, {}}, {"a_rather_long_test_name", record, {}}};
    SchedulerSettings settings = with_threads(3);
    settings.stack_size = 4 * 1024 * 1024 + 1;
    RecordingListener listener;
    run_scheduled(tests, settings, listener);
    EXPECT_EQ(missed_meetings, 0);
    EXPECT_EQ(seen_threads.size(), 3u);
    EXPECT_EQ(seen_threads.count(std::this_thread::get_id()), 0u);
#if defined(__GLIBC__)
    // Linux keeps 15 bytes of a thread name.
    EXPECT_EQ(seen_names, (std::set<std::string>{"one", "two", "a_rather_long_t"}));
    for (const std::size_t stack : seen_stacks) {
        EXPECT_GT(stack, 4u * 1024 * 1024);
    }
#endif
}

}  // namespace
}  // namespace harness
