#include "run/scheduler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.hpp"
#include "platform_expectations.hpp"
#include "run/manual_clock.hpp"
#include "run/test_thread.hpp"

namespace harness {
namespace {

// Records what the scheduler reports, as "start:NAME", "long:NAME" and "end:NAME:OUTCOME", and
// how many tests it had started but not yet reported finished at most.
class RecordingListener final : public SchedulerListener {
  public:
    void test_started(const TestEntry& test) override {
        check_thread();
        record("start:" + std::string(test.name), +1);
    }
    void test_running_long(const TestEntry& test) override {
        check_thread();
        if (clock != nullptr) {
            const std::lock_guard lock(mutex_);
            long_reported_at.push_back(clock->now().time_since_epoch());
        }
        record("long:" + std::string(test.name), 0);
    }
    void test_finished(const CompletedTest& result) override {
        check_thread();
        results.push_back(result);
        record("end:" + std::string(result.entry.name) + ":" + outcome_name(result.outcome), -1);
    }

    // What was reported so far; the scheduler may still be running.
    std::vector<std::string> events() const {
        const std::lock_guard lock(mutex_);
        return events_;
    }
    std::size_t most_in_flight() const {
        const std::lock_guard lock(mutex_);
        return most_in_flight_;
    }
    // Blocks until `event` has been reported. Bounded only so that a broken scheduler fails the
    // test instead of hanging it.
    bool wait_for(const std::string& event) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::find(events_.begin(), events_.end(), event) != events_.end();
        });
    }

    std::vector<CompletedTest> results;  // read once run_scheduled has returned
    const Clock* clock = nullptr;        // set: the time of each long-running report is kept
    std::vector<std::chrono::steady_clock::duration> long_reported_at;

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
    // Reports come on the thread that runs the scheduler, which makes the first one, never on
    // a test thread.
    void check_thread() {
        const std::lock_guard lock(mutex_);
        if (!owner_) {
            owner_ = std::this_thread::get_id();
        }
        EXPECT_EQ(std::this_thread::get_id(), *owner_);
    }

    void record(std::string event, int in_flight_change) {
        {
            const std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
            in_flight_ += in_flight_change;
            most_in_flight_ = std::max(most_in_flight_, in_flight_);
        }
        changed_.notify_all();
    }

    std::optional<std::thread::id> owner_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
    std::size_t in_flight_ = 0;
    std::size_t most_in_flight_ = 0;
};

// A switch a test waits on until the test body opens it.
class Gate {
  public:
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    // Bounded only so that a broken scheduler fails the test instead of hanging it.
    void pass() {
        std::unique_lock lock(mutex_);
        if (!opened_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; })) {
            ADD_FAILURE() << "the gate was never opened";
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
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
    EXPECT_EQ(listener.events(),
              (std::vector<std::string>{"start:b_first", "end:b_first:ok", "start:a_second",
                                        "end:a_second:failed", "start:c_third", "end:c_third:ok"}));
}

std::mutex gate_mutex;
std::condition_variable gate_changed;
int running_now = 0;
int most_running = 0;
int missed_meetings = 0;

void reset_meetings() {
    const std::lock_guard lock(gate_mutex);
    running_now = most_running = missed_meetings = 0;
}

// Waits until `wanted` tests have run at the same time; records the peak. Bounded only so that
// a scheduler that never runs them together fails the test instead of hanging it.
void meet(int wanted) {
    std::unique_lock lock(gate_mutex);
    most_running = std::max(most_running, ++running_now);
    gate_changed.notify_all();
    // The peak, not the current count: the first to leave must not strand the others.
    if (!gate_changed.wait_for(lock, std::chrono::seconds(30),
                               [&] { return most_running >= wanted; })) {
        ++missed_meetings;
    }
    --running_now;
}

TEST(Scheduler, RunsAsManyTestsAtOnceAsAsked) {
    reset_meetings();
    // Three tests that each wait for the other two: they meet only when all three run at the
    // same time.
    const auto meet_three = [] { meet(3); };
    const std::vector<TestEntry> tests{
        {"a", meet_three, {}}, {"b", meet_three, {}}, {"c", meet_three, {}}};
    RecordingListener listener;
    run_scheduled(tests, with_threads(3), listener);
    EXPECT_EQ(missed_meetings, 0);
    EXPECT_EQ(most_running, 3);
}

TEST(Scheduler, NeverRunsMoreTestsAtOnceThanAsked) {
    reset_meetings();
    // Tests pair up, so two of them do run at once.
    const auto pair_up = [] { meet(2); };
    const std::vector<TestEntry> tests{
        {"t1", pair_up, {}}, {"t2", pair_up, {}}, {"t3", pair_up, {}}, {"t4", pair_up, {}}};
    RecordingListener listener;
    run_scheduled(tests, with_threads(2), listener);
    EXPECT_EQ(missed_meetings, 0);
    EXPECT_EQ(most_running, 2);
    // A test counts from its start until its result is reported, longer than it runs: so no
    // more than two ever ran at once.
    EXPECT_EQ(listener.most_in_flight(), 2u);
    EXPECT_EQ(listener.results.size(), 4u);
}

RecordingListener* watching = nullptr;  // the listener of the running test of this file

TEST(Scheduler, FailFastStartsNoNewTestAfterAFailure) {
    const std::vector<TestEntry> tests{{"a", fails, {}}, {"b", passes, {}}, {"c", passes, {}}};
    SchedulerSettings settings = with_threads(1);
    settings.fail_fast = true;
    RecordingListener sequential;
    run_scheduled(tests, settings, sequential);
    EXPECT_EQ(sequential.events(), (std::vector<std::string>{"start:a", "end:a:failed"}));

    // In parallel the test already running still ends and is reported: it ends only once the
    // failure has been reported.
    const std::vector<TestEntry> parallel_tests{
        {"fails_first", [] { fail("stop here"); }, {}},
        {"still_running", [] { EXPECT_TRUE(watching->wait_for("end:fails_first:failed")); }, {}},
        {"never_started", passes, {}}};
    settings.concurrency = 2;
    RecordingListener parallel;
    watching = &parallel;
    run_scheduled(parallel_tests, settings, parallel);
    watching = nullptr;
    EXPECT_EQ(parallel.events(),
              (std::vector<std::string>{"start:fails_first", "start:still_running",
                                        "end:fails_first:failed", "end:still_running:ok"}));
}

Gate slow_gate;     // opened by the test body: the slow test may end
Gate slow_running;  // opened by the slow test once it runs

void slow() {
    slow_running.open();
    slow_gate.pass();
}

std::vector<std::string> run_on_a_thread_of_its_own(const std::vector<TestEntry>& tests,
                                                    const SchedulerSettings& settings,
                                                    RecordingListener& listener,
                                                    const std::function<void()>& meanwhile) {
    std::thread scheduler([&] { run_scheduled(tests, settings, listener); });
    meanwhile();
    scheduler.join();
    return listener.events();
}

TEST(Scheduler, ReportsALongRunningTestOnceWithoutStoppingIt) {
    const std::vector<TestEntry> tests{{"slow", slow, {}}, {"quick", passes, {}}};
    testing::ManualClock clock;
    SchedulerSettings settings = with_threads(2);
    settings.clock = &clock;

    slow_gate.close();
    slow_running.close();
    RecordingListener parallel;
    parallel.clock = &clock;
    const auto events = run_on_a_thread_of_its_own(tests, settings, parallel, [&] {
        // Once the quick test is reported, the scheduler waits for the slow one alone.
        ASSERT_TRUE(parallel.wait_for("end:quick:ok"));
        clock.advance_waiter(settings.long_running_after - std::chrono::nanoseconds(1));
        clock.advance_waiter(std::chrono::nanoseconds(1));
        EXPECT_TRUE(parallel.wait_for("long:slow"));
        // Reported once: later time brings no second report.
        clock.advance(settings.long_running_after * 2);
        slow_gate.open();
    });
    EXPECT_EQ(events, (std::vector<std::string>{"start:slow", "start:quick", "end:quick:ok",
                                                "long:slow", "end:slow:ok"}));
    // Not a moment before the time is up.
    EXPECT_EQ(parallel.long_reported_at,
              (std::vector<std::chrono::steady_clock::duration>{settings.long_running_after}));

    // One after another there is no such report.
    slow_gate.close();
    slow_running.close();
    settings.concurrency = 1;
    RecordingListener sequential;
    const auto sequential_events = run_on_a_thread_of_its_own(tests, settings, sequential, [&] {
        slow_running.pass();
        clock.advance(settings.long_running_after * 2);
        slow_gate.open();
    });
    EXPECT_EQ(sequential_events, (std::vector<std::string>{"start:slow", "end:slow:ok",
                                                           "start:quick", "end:quick:ok"}));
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
    const auto events = listener.events();
    EXPECT_NE(std::find(events.begin(), events.end(), "end:skipped:ignored"), events.end());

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
    EXPECT_EQ(as_tests.events().front(), "start:a_bench");

    benchmark_calls = 0;
    SchedulerSettings settings = with_threads(2);
    settings.run_benchmarks = true;
    RecordingListener measured;
    run_scheduled(entries, settings, measured);
    EXPECT_GT(benchmark_calls, 1);
    EXPECT_EQ(measured.events(), (std::vector<std::string>{"start:b_test", "end:b_test:ok",
                                                           "start:a_bench", "end:a_bench:bench"}));
}

std::mutex seen_mutex;
std::set<std::thread::id> seen_threads;
std::set<std::string> seen_names;
std::vector<std::size_t> seen_stacks;

TEST(Scheduler, EachTestHasItsOwnThreadNamedAfterIt) {
    reset_meetings();
    seen_threads.clear();
    seen_names.clear();
    seen_stacks.clear();
    // The tests meet, so that all three threads are alive at once and their ids distinct.
    const auto record = [] {
        {
            const std::lock_guard lock(seen_mutex);
            seen_threads.insert(std::this_thread::get_id());
            if (const auto name = testing::current_thread_name()) {
                seen_names.insert(*name);
            }
            if (const auto stack = testing::current_thread_stack_size()) {
                seen_stacks.push_back(*stack);
            }
        }
        meet(3);
    };
    const std::vector<TestEntry> tests{
        {"one", record, {}}, {"two", record, {}}, {"a_rather_long_test_name", record, {}}};
    SchedulerSettings settings = with_threads(3);
    // Above any system's default (8 MiB on Linux, 32 MiB without a stack limit, 2 MiB on
    // Windows), so that a stack left at the default shows.
    constexpr std::size_t asked = std::size_t{40} * 1024 * 1024;
    settings.stack_size = asked + 1;
    RecordingListener listener;
    run_scheduled(tests, settings, listener);
    EXPECT_EQ(missed_meetings, 0);
    EXPECT_EQ(seen_threads.size(), 3u);
    EXPECT_EQ(seen_threads.count(std::this_thread::get_id()), 0u);
    // Where the system tells: each had its name, as far as the system keeps names, and the
    // stack asked for.
    if (testing::current_thread_name()) {
        EXPECT_EQ(seen_names,
                  (std::set<std::string>{"one", "two",
                                         testing::kept_thread_name("a_rather_long_test_name")}));
    }
    if (testing::current_thread_stack_size()) {
        EXPECT_EQ(seen_stacks.size(), 3u);
        for (const std::size_t stack : seen_stacks) {
            EXPECT_GT(stack, asked);
        }
    }
}

// A stack size is rounded up to what the system takes; at the top of std::size_t (the largest
// MIN_STACK of a 32-bit system), where up would wrap to nothing, to the last whole unit.
TEST(ThreadSetup, StackSizesAreRoundedUpNeverWrapped) {
    EXPECT_GE(usable_stack_size(1), 1u);
    EXPECT_GE(usable_stack_size(4 * 1024 * 1024 + 1), 4u * 1024 * 1024 + 1);
    constexpr std::size_t largest = std::numeric_limits<std::size_t>::max();
    for (const std::size_t requested : {largest - 1, largest}) {
        EXPECT_GT(usable_stack_size(requested), largest - (std::size_t{1} << 20)) << requested;
    }
}

}  // namespace
}  // namespace harness
