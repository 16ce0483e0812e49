/*
 * Pins the human-readable report down to its blank lines: a line per test, then optional
 * successes, failures, time limit failures and the summary. Tests of a finished report use render,
 * while those that look at output between two events, or at listings, drive a PrettyFormatter
 * themselves. Expected text shared by several tests is kept in failures_and_summary, which belongs
 * to the results of mixed_run.
 */
#include "report/pretty_formatter.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "report/sample_run.hpp"

namespace harness {
namespace {

using testing::beta_output;
using testing::completed;
using testing::make_run;
using testing::mixed_run;
using testing::render;

// Default settings are used instead where a test's name has to appear as soon as the test starts.
FormatterSettings multithreaded() {
    FormatterSettings settings;
    settings.multithreaded = true;
    return settings;
}

// The closing part of a mixed_run report, the same with and without show_output.
// delta_fails_silently has no output block because it printed nothing, yet it is still listed by
// name. The names are in alphabetical order, although delta finished before beta. beta_output is
// an inline variable defined earlier in the included header, so it is initialised before this
// string uses it.
const std::string failures_and_summary =
    "\n"
    "failures:\n"
    "\n"
    "---- beta_fails stdout ----\n" +
    beta_output +
    "\n"
    "\n"
    "failures:\n"
    "    beta_fails\n"
    "    delta_fails_silently\n"
    "\n"
    "test result: FAILED. 1 passed; 2 failed; 1 ignored; 0 measured; 2 filtered out; "
    "finished in 1.23s\n"
    "\n";

TEST(PrettyFormatter, ReportsEachResultThenFailuresAndSummary) {
    const std::string expected =
        "\n"
        "running 4 tests\n"
        "test alpha_passes ... ok\n"
        "test delta_fails_silently ... FAILED\n"
        "test beta_fails ... FAILED\n"
        "test gamma_ignored ... ignored, too slow\n" +
        failures_and_summary;
    EXPECT_EQ(render("pretty", multithreaded(), mixed_run()), expected);
}

TEST(PrettyFormatter, OneAfterAnotherTheNameShowsWhenTheTestStarts) {
    std::ostringstream out;
    PrettyFormatter formatter(out, FormatterSettings{});
    const CompletedTest result = completed("alpha_passes", TestOutcome::passed, "", 1);
    formatter.run_started(1, std::nullopt);
    formatter.test_started(result.entry);
    // Compared before test_finished: the line is still open here, and the result later completes
    // it without repeating the name.
    EXPECT_EQ(out.str(), "\nrunning 1 test\ntest alpha_passes ... ");
    formatter.test_finished(result);
    EXPECT_EQ(out.str(), "\nrunning 1 test\ntest alpha_passes ... ok\n");
}

TEST(PrettyFormatter, AllPassedAndNothingSelected) {
    // The text "quiet output" must not show up, since a passed test's output is left out unless
    // show_output is set.
    EXPECT_EQ(render("pretty", multithreaded(),
                     make_run({completed("only", TestOutcome::passed, "quiet output", 1)})),
              "\nrunning 1 test\ntest only ... ok\n\n"
              "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 1.23s\n\n");
    // A run in which all 24 entries were filtered out still counts as ok, and zero takes the
    // plural "tests".
    EXPECT_EQ(render("pretty", multithreaded(), make_run({}, 24)),
              "\nrunning 0 tests\n\n"
              "test result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 24 filtered out; "
              "finished in 1.23s\n\n");
}

TEST(PrettyFormatter, ShowOutputAddsSuccessesSection) {
    FormatterSettings settings = multithreaded();
    settings.show_output = true;
    const std::string text = render("pretty", settings, mixed_run());
    // Starts with the last result line and ends with the failures, which fixes the position of the
    // successes section between them.
    const std::string successes =
        "test gamma_ignored ... ignored, too slow\n"
        "\n"
        "successes:\n"
        "\n"
        "---- alpha_passes stdout ----\n"
        "alpha says hi\n"
        "\n"
        "\n"
        "successes:\n"
        "    alpha_passes\n" +
        failures_and_summary;
    EXPECT_NE(text.find(successes), std::string::npos) << text;
}

TEST(PrettyFormatter, ShuffleSeedLineAndLongRunningTest) {
    std::ostringstream out;
    PrettyFormatter formatter(out, multithreaded());
    formatter.run_started(2, 987654321);
    // The entry has no function to run; the formatter needs only its name for this line.
    formatter.test_running_long(TestEntry{"stuck_test", nullptr, {}});
    EXPECT_EQ(out.str(),
              "\nrunning 2 tests (shuffle seed: 987654321)\n"
              "test stuck_test has been running for over 60 seconds\n");
}

TEST(PrettyFormatter, ColorsResultsWhenAsked) {
    FormatterSettings settings = multithreaded();
    settings.use_color = true;
    const std::string text = render("pretty", settings, mixed_run());
    // Codes 32, 31 and 33 are the terminal's green, red and yellow, and 0 resets the colour before
    // the line ends, so it can't run on into the next line.
    EXPECT_NE(text.find("test alpha_passes ... \x1b[32mok\x1b[0m\n"), std::string::npos);
    EXPECT_NE(text.find("test beta_fails ... \x1b[31mFAILED\x1b[0m\n"), std::string::npos);
    EXPECT_NE(text.find("test gamma_ignored ... \x1b[33mignored, too slow\x1b[0m\n"),
              std::string::npos);
    // Only the verdict is coloured; the label before it and the counts after it stay plain.
    EXPECT_NE(text.find("test result: \x1b[31mFAILED\x1b[0m. 1 passed"), std::string::npos);
}

TEST(PrettyFormatter, ReportTimeShowsEachTimeColouredByItsLimits) {
    FormatterSettings settings = multithreaded();
    settings.time = TimeLimits{};  // integration: warn 500 ms, critical 1000 ms
    // Colour is still off here, so only the text is checked: seconds with three decimals, and no
    // time at all for the ignored test.
    std::string text = render("pretty", settings, mixed_run());
    EXPECT_NE(text.find("test alpha_passes ... ok <0.012s>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("test beta_fails ... FAILED <0.500s>\n"), std::string::npos);
    EXPECT_NE(text.find("test gamma_ignored ... ignored, too slow\n"), std::string::npos);

    settings.use_color = true;
    // The three times sit on the edges of the limits. 499 ms stays plain, 500 ms is already yellow
    // and 1000 ms already red, so a time equal to a limit counts as reaching it. The "ok" stays
    // green throughout, because these limits colour the time and don't change the result.
    text = render("pretty", settings,
                  make_run({completed("a", TestOutcome::passed, "", 499),
                            completed("b", TestOutcome::passed, "", 500),
                            completed("c", TestOutcome::passed, "", 1000)}));
    EXPECT_NE(text.find("test a ... \x1b[32mok\x1b[0m <0.499s>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("test b ... \x1b[32mok\x1b[0m\x1b[33m <0.500s>\x1b[0m\n"),
              std::string::npos);
    EXPECT_NE(text.find("test c ... \x1b[32mok\x1b[0m\x1b[31m <1.000s>\x1b[0m\n"),
              std::string::npos);
}

TEST(PrettyFormatter, TimeLimitFailuresAndUnmetExpectationsHaveTheirOwnReports) {
    // This test has no output, but its message still earns it a block, where it appears as a
    // "note:" line.
    CompletedTest unmet = completed("expected_to_fail", TestOutcome::failed_with_message, "", 1);
    unmet.message = "test did not fail as expected";
    const std::string text = render(
        "pretty", multithreaded(),
        make_run({unmet, completed("too_slow", TestOutcome::failed_time_limit, "slow\n", 2000)}));
    // Time limit failures have a section of their own after the ordinary ones, with a separate
    // list of names. The summary adds both kinds together, hence "2 failed" for one of each.
    const std::string expected =
        "\n"
        "running 2 tests\n"
        "test expected_to_fail ... FAILED\n"
        "test too_slow ... FAILED (time limit exceeded)\n"
        "\n"
        "failures:\n"
        "\n"
        "---- expected_to_fail stdout ----\n"
        "note: test did not fail as expected\n"
        "\n"
        "failures:\n"
        "    expected_to_fail\n"
        "\n"
        "failures (time limit exceeded):\n"
        "\n"
        "---- too_slow stdout ----\n"
        "slow\n"
        "\n"
        "\n"
        "failures (time limit exceeded):\n"
        "    too_slow\n"
        "\n"
        "test result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out; "
        "finished in 1.23s\n"
        "\n";
    EXPECT_EQ(text, expected);
}

TEST(PrettyFormatter, ListsTestsWithCounts) {
    std::ostringstream out;
    PrettyFormatter formatter(out, FormatterSettings{});
    TestAttributes benchmark;
    // The entry type decides the word after the name and which of the two totals it belongs to.
    benchmark.type = EntryType::benchmark;
    formatter.list_started();
    formatter.test_listed(TestEntry{"native_stop_all", nullptr, {}});
    formatter.test_listed(TestEntry{"native_stop_nonexistent", nullptr, {}});
    formatter.test_listed(TestEntry{"parse_speed", nullptr, benchmark});
    formatter.list_finished(ListSummary{2, 1, 0});
    EXPECT_EQ(out.str(),
              "native_stop_all: test\n"
              "native_stop_nonexistent: test\n"
              "parse_speed: benchmark\n"
              "\n"
              "2 tests, 1 benchmark\n");

    // A second formatter is used so that nothing has been listed before the totals; in that case
    // no blank line comes ahead of them.
    std::ostringstream empty_out;
    PrettyFormatter empty(empty_out, FormatterSettings{});
    empty.list_finished(ListSummary{});
    EXPECT_EQ(empty_out.str(), "0 tests, 0 benchmarks\n");
}

TEST(PrettyFormatter, BenchmarkLine) {
    CompletedTest measured = completed("parse_speed", TestOutcome::benchmarked, "", 0);
    // The first number is the time per iteration in nanoseconds and the second its spread. Both
    // get thousands separators, and the spaces ahead of the first are part of the compared text.
    measured.bench = BenchSamples{1234567, 8910};
    const std::string text = render("pretty", multithreaded(), make_run({measured}));
    EXPECT_NE(text.find("test parse_speed ... bench:      1,234,567 ns/iter (+/- 8,910)\n"),
              std::string::npos)
        << text;
    // A benchmark is counted as measured and not as passed, and a run holding nothing else is
    // still ok.
    EXPECT_NE(text.find("test result: ok. 0 passed; 0 failed; 0 ignored; 1 measured;"),
              std::string::npos);
}

}  // namespace
}  // namespace harness
