/*
 * Runs the selected tests, up to settings_.concurrency at a time, then the benchmarks one by one.
 * start gives each entry an id and, unless it is ignored, a thread whose body pushes the result to
 * queue_. collect_one pops a result, finds its entry in running_ by that id, joins the thread and
 * tells the listener. Of the scheduler's members the test threads change only queue_; running_ and
 * the listener are used from the calling thread alone and need no lock.
 */
#include "run/scheduler.hpp"

#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "run/result_queue.hpp"
#include "run/test_thread.hpp"

namespace harness {

namespace {

enum class Work { test, benchmark };

class Scheduler {
  public:
    Scheduler(const SchedulerSettings& settings, SchedulerListener& listener)
        : settings_(settings), listener_(listener) {}

    // Returns false when fail-fast stopped the run.
    bool run_tests(const std::vector<const TestEntry*>& tests) {
        std::deque<const TestEntry*> remaining(tests.begin(), tests.end());
        const bool in_parallel = settings_.concurrency > 1;
        bool stopped = false;
        // After a stop nothing new starts, but the loop goes on until running_ is empty. With two
        // at a time, if A fails while B runs, C is not started and B is still reported.
        while (!running_.empty() || (!remaining.empty() && !stopped)) {
            // Needs a concurrency of at least 1: with 0 nothing would start and collect_one would
            // wait for ever.
            while (running_.size() < settings_.concurrency && !remaining.empty() && !stopped) {
                start(*remaining.front(), Work::test, !settings_.run_tests);
                remaining.pop_front();
            }
            // collect_one stands first in the condition so that it runs without fail-fast too.
            if (collect_one(in_parallel) && settings_.fail_fast) {
                stopped = true;
            }
        }
        return !stopped;
    }

    void run_benchmarks(const std::vector<const TestEntry*>& benchmarks) {
        // One at a time, so that benchmarks do not disturb each other's figures.
        for (const TestEntry* benchmark : benchmarks) {
            start(*benchmark, Work::benchmark, false);
            if (collect_one(false) && settings_.fail_fast) {
                return;
            }
        }
    }

  private:
    struct Running {
        const TestEntry* entry;
        std::optional<TestThread> thread;
        std::optional<Clock::time_point> long_running_at;  // unset once reported
    };

    void start(const TestEntry& entry, Work work, bool force_ignore) {
        const std::size_t id = next_id_++;
        listener_.test_started(entry);
        Running running{&entry, std::nullopt, std::nullopt};
        // An ignored test goes through the queue as well, so collect_one reports it like the
        // others, but it has no thread and no deadline.
        if (force_ignore || entry.attributes.ignored) {
            queue_.push(FinishedTest{id, ignored_result(entry)});
            running_.emplace(id, std::move(running));
            return;
        }
        running.long_running_at = settings_.clock->now() + settings_.long_running_after;
        auto body = [this, &entry, work, id] {
            queue_.push(FinishedTest{id, work == Work::test
                                             ? run_test(entry, settings_.runner)
                                             : run_benchmark(entry, settings_.runner)});
        };
        // body is not moved from, because the fallback below may still call it. Its result may be
        // queued before running_ has the id, which does no harm, as only this thread pops.
        running.thread = TestThread::start(entry.name, settings_.stack_size, body);
        if (!running.thread) {
            // No thread to be had: run it here rather than not at all.
            body();
        }
        running_.emplace(id, std::move(running));
    }

    // Waits for the next result and reports it; returns whether it is a failure.
    bool collect_one(bool watch_long_running) {
        std::optional<FinishedTest> finished;
        // pop comes back empty when a deadline passes; the loop then reports the slow tests and
        // waits for the next deadline.
        while (!finished) {
            const std::optional<Clock::time_point> deadline =
                watch_long_running ? next_long_running_deadline() : std::nullopt;
            finished = queue_.pop(deadline, *settings_.clock);
            if (watch_long_running) {
                report_long_running();
            }
        }
        auto node = running_.extract(finished->id);
        // Ignored tests and those run on this thread have no thread to join.
        if (node.mapped().thread) {
            node.mapped().thread->join();
        }
        listener_.test_finished(finished->result);
        return is_failure(finished->result.outcome);
    }

    // Empty once each running test with a deadline has been reported, and then pop waits as long
    // as it takes.
    std::optional<Clock::time_point> next_long_running_deadline() const {
        std::optional<Clock::time_point> earliest;
        for (const auto& [id, running] : running_) {
            if (running.long_running_at && (!earliest || *running.long_running_at < *earliest)) {
                earliest = running.long_running_at;
            }
        }
        return earliest;
    }

    void report_long_running() {
        const Clock::time_point now = settings_.clock->now();
        for (auto& [id, running] : running_) {
            if (running.long_running_at && *running.long_running_at <= now) {
                // Cleared so that the test is reported once; a deadline left in the past would
                // also make pop return at once, over and over.
                running.long_running_at.reset();
                listener_.test_running_long(*running.entry);
            }
        }
    }

    // Held by reference, so the settings must stay valid while test threads read them.
    const SchedulerSettings& settings_;
    SchedulerListener& listener_;
    ResultQueue queue_;
    std::map<std::size_t, Running> running_;  // ordered by start, so reports come in that order
    std::size_t next_id_ = 0;
};

}  // namespace

void run_scheduled(std::span<const TestEntry> tests, const SchedulerSettings& settings,
                   SchedulerListener& listener) {
    // Both lists point into tests, whose entries must stay in place until the run ends.
    std::vector<const TestEntry*> plain;
    std::vector<const TestEntry*> benchmarks;
    for (const TestEntry& entry : tests) {
        // Without run_benchmarks, a benchmark entry joins the plain list and is handled as a test.
        if (settings.run_benchmarks && entry.attributes.type == EntryType::benchmark) {
            benchmarks.push_back(&entry);
        } else {
            plain.push_back(&entry);
        }
    }
    Scheduler scheduler(settings, listener);
    if (scheduler.run_tests(plain)) {
        scheduler.run_benchmarks(benchmarks);
    }
}

}  // namespace harness
