/*
 * Adds one result to the run's tally: a counter for its outcome and, for passed and failed tests,
 * the output under the test's name.
 */
#include "report/run_summary.hpp"

namespace harness {

void RunSummary::record(const CompletedTest& result) {
    const std::string name(result.entry.name);
    switch (result.outcome) {
        case TestOutcome::passed:
            ++passed;
            successes.push_back({name, result.output});
            break;
        case TestOutcome::failed:
            ++failed;
            failures.push_back({name, result.output});
            break;
        case TestOutcome::failed_with_message:
            ++failed;
            // The note is joined straight to the output, with no separator added between them.
            failures.push_back({name, result.output + "note: " + result.message});
            break;
        case TestOutcome::failed_time_limit:
            // Counts as failed, so success() turns false, but is listed apart from the other
            // failures.
            ++failed;
            time_failures.push_back({name, result.output});
            break;
        case TestOutcome::ignored:
            ++ignored;
            break;
        case TestOutcome::benchmarked:
            ++measured;
            break;
    }
}

}  // namespace harness
