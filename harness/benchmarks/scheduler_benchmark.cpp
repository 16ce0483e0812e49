// What the harness itself costs per test: a thread, capture, the result queue and the report.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "harness/harness.hpp"
#include "report/report_formats.hpp"
#include "report/report_formatter.hpp"
#include "report/run_summary.hpp"
#include "run/scheduler.hpp"

namespace {

void empty_test() {}
void printing_test() {
    harness::test_output() << "a line of output from the test\n";
}

// Leaves reporting out of the measured cost. Handing the output pointer to DoNotOptimize keeps the
// compiler from treating the result as unused.
class CountingListener final : public harness::SchedulerListener {
  public:
    void test_started(const harness::TestEntry&) override {}
    void test_running_long(const harness::TestEntry&) override {}
    void test_finished(const harness::CompletedTest& result) override {
        benchmark::DoNotOptimize(result.output.data());
    }
};

// Schedules 100 tests per iteration; items per second is tests per second.
void scheduling(benchmark::State& state, harness::TestFunction function) {
    // Built once, outside the timed loop. Ten iterations over these 100 entries count as 1000
    // items.
    const std::vector<harness::TestEntry> tests(100,
                                                harness::TestEntry{"bench_test", function, {}});
    harness::SchedulerSettings settings;
    // The value given to Arg() below: BM_ScheduleEmptyTests runs with 1, 2 and 8.
    settings.concurrency = static_cast<std::size_t>(state.range(0));
    CountingListener listener;
    for (auto _ : state) {
        harness::run_scheduled(tests, settings, listener);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tests.size()));
}

void BM_ScheduleEmptyTests(benchmark::State& state) {
    scheduling(state, empty_test);
}
// The tests run on threads of their own, so the rate is taken from wall-clock time; the calling
// thread's CPU time would leave their work out.
BENCHMARK(BM_ScheduleEmptyTests)->Arg(1)->Arg(2)->Arg(8)->UseRealTime();

void BM_SchedulePrintingTests(benchmark::State& state) {
    scheduling(state, printing_test);
}
BENCHMARK(BM_SchedulePrintingTests)->Arg(1)->Arg(8)->UseRealTime();

// The pretty report of a 24-test run with one failure, into memory.
void BM_PrettyReport(benchmark::State& state) {
    std::vector<harness::CompletedTest> results(24);
    for (auto& result : results) {
        result.entry = harness::TestEntry{"native_deliver_with_both_args", nullptr, {}};
    }
    // One failure with 2000 bytes of output, so the report also has a failure's output to deal
    // with.
    results[3].outcome = harness::TestOutcome::failed;
    results[3].output = std::string(2000, 'x');
    for (auto _ : state) {
        // A new stream, formatter and summary for each iteration, so no report grows on the one
        // before.
        std::ostringstream out;
        harness::FormatterSettings settings;
        settings.multithreaded = true;
        const auto formatter = harness::find_report_format("pretty")->make(out, settings);
        harness::RunSummary summary;
        formatter->run_started(results.size(), std::nullopt);
        for (const auto& result : results) {
            formatter->test_finished(result);
            // The summary must hold every result before run_finished() receives it.
            summary.record(result);
        }
        formatter->run_finished(summary);
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_PrettyReport);

}  // namespace

BENCHMARK_MAIN();
