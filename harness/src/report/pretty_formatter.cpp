/*
 * Writes the report as text, one line per test. While settings_.multithreaded is unset, that line
 * is made in two steps: test_started writes the name and test_finished adds the outcome. When it
 * is set, test_finished writes the whole line in one piece, so lines of tests that overlap do not
 * mix. All output goes through write, and much of the wording comes from helpers that the terse
 * report uses too.
 */
#include "report/pretty_formatter.hpp"

#include "report/ansi_color.hpp"
#include "report/human_readable_text.hpp"
#include "text/number_formatting.hpp"

namespace harness {

namespace {

// Adds an "s" for every count but one: 0 gives "0 tests", 1 gives "1 test".
std::string plural(std::size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

// Flushes every time, because a piece may end without a newline and could otherwise sit in the
// buffer while the test runs.
void PrettyFormatter::write(const std::string& text) {
    out_ << text;
    out_.flush();
}

void PrettyFormatter::run_started(std::size_t test_count,
                                  std::optional<std::uint64_t> shuffle_seed) {
    write(run_start_text(test_count, shuffle_seed));
}

void PrettyFormatter::test_started(const TestEntry& test) {
    // One after another, the name shows while the test runs.
    if (!settings_.multithreaded) {
        write("test " + std::string(test.name) + " ... ");
    }
}

void PrettyFormatter::test_running_long(const TestEntry& test) {
    write(long_running_text(test.name));
}

void PrettyFormatter::test_finished(const CompletedTest& result) {
    const bool color = settings_.use_color;
    std::string line;
    if (settings_.multithreaded) {
        line = "test " + std::string(result.entry.name) + " ... ";
    }
    switch (result.outcome) {
        case TestOutcome::passed:
            line += colored("ok", Color::green, color);
            break;
        case TestOutcome::failed:
        case TestOutcome::failed_with_message:
            line += colored("FAILED", Color::red, color);
            break;
        case TestOutcome::failed_time_limit:
            line += colored("FAILED (time limit exceeded)", Color::red, color);
            break;
        case TestOutcome::ignored: {
            const std::string_view reason = result.entry.attributes.ignore_reason;
            line += colored(reason.empty() ? "ignored" : "ignored, " + std::string(reason),
                            Color::yellow, color);
            break;
        }
        case TestOutcome::benchmarked:
            line += colored("bench", Color::cyan, color) + ": " + bench_text(result.bench);
            break;
    }
    // Ignored tests and benchmarks get no time; a failed test does, whatever its kind of failure.
    const bool was_run =
        result.outcome != TestOutcome::ignored && result.outcome != TestOutcome::benchmarked;
    if (settings_.time && was_run) {
        const std::string time = " <" + seconds_fixed(result.exec_time, 3) + "s>";
        const TestKind kind = result.entry.attributes.kind;
        // The critical limit is checked first, so a time past both limits comes out red, not
        // yellow. Without colour the limits are not consulted.
        if (color && settings_.time->is_critical(kind, result.exec_time)) {
            line += colored(time, Color::red, true);
        } else if (color && settings_.time->is_warn(kind, result.exec_time)) {
            line += colored(time, Color::yellow, true);
        } else {
            line += time;
        }
    }
    write(line + "\n");
}

void PrettyFormatter::run_finished(const RunSummary& summary) {
    write(results_sections_text(summary, settings_.show_output) +
          summary_text(summary, settings_.use_color));
}

void PrettyFormatter::test_listed(const TestEntry& test) {
    write(listed_text(test));
}

void PrettyFormatter::list_finished(const ListSummary& summary) {
    std::string text;
    // The blank line sets the totals apart from the listed names, so an empty list goes without it
    // and prints just "0 tests, 0 benchmarks".
    if (summary.tests != 0 || summary.benchmarks != 0) {
        text = "\n";
    }
    write(text + plural(summary.tests, "test") + ", " + plural(summary.benchmarks, "benchmark") +
          "\n");
}

}  // namespace harness
