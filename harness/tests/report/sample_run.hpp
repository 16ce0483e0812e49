#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_formats.hpp"
#include "report/report_formatter.hpp"
#include "report/run_summary.hpp"
#include "run/completed_test.hpp"

namespace harness::testing {

inline CompletedTest completed(const char* name, TestOutcome outcome, std::string output,
                               int milliseconds, TestAttributes attributes = {}) {
    CompletedTest result;
    result.entry = TestEntry{name, nullptr, attributes};
    result.outcome = outcome;
    result.output = std::move(output);
    result.exec_time = std::chrono::milliseconds(milliseconds);
    return result;
}

// Results in the order they finished, with the summary the console would have kept.
struct SampleRun {
    std::vector<CompletedTest> results;
    RunSummary summary;
};

inline SampleRun make_run(std::vector<CompletedTest> results, std::size_t filtered_out = 0) {
    SampleRun run;
    run.results = std::move(results);
    run.summary.total = run.results.size();
    run.summary.filtered_out = filtered_out;
    run.summary.exec_time = std::chrono::nanoseconds(1'234'567'890);
    for (const CompletedTest& result : run.results) {
        run.summary.record(result);
    }
    return run;
}

inline const std::string beta_output =
    "beta says 1 < 2 & \"fine\"\nthread 'beta_fails' failed at tests/t.cpp:7:5:\nboom\n";

// A passed test that printed, a failure without output, a failure with output and an ignored
// test with a reason; two more entries were filtered out.
inline SampleRun mixed_run() {
    TestAttributes ignored;
    ignored.ignored = true;
    ignored.ignore_reason = "too slow";
    return make_run(
        {
            completed("alpha_passes", TestOutcome::passed, "alpha says hi\n", 12),
            completed("delta_fails_silently", TestOutcome::failed, "", 3),
            completed("beta_fails", TestOutcome::failed, beta_output, 500),
            completed("gamma_ignored", TestOutcome::ignored, "", 0, ignored),
        },
        2);
}

// Feeds a whole run to the formatter of the format with that name, each test started just before
// it finishes.
inline std::string render(std::string_view format_name, const FormatterSettings& settings,
                          const SampleRun& run,
                          std::optional<std::uint64_t> shuffle_seed = std::nullopt) {
    std::ostringstream out;
    const auto formatter = find_report_format(format_name)->make(out, settings);
    formatter->run_started(run.results.size(), shuffle_seed);
    for (const CompletedTest& result : run.results) {
        formatter->test_started(result.entry);
        formatter->test_finished(result);
    }
    formatter->run_finished(run.summary);
    return out.str();
}

}  // namespace harness::testing
