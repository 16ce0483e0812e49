/*
 * Checks the compact report, which prints one mark per test and then the same kind of failure
 * details and summary as the pretty one. Whole runs go through render; the listing is driven by
 * hand on a formatter of its own.
 */
#include "report/terse_formatter.hpp"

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

TEST(TerseFormatter, OneCharacterPerTestThenFailuresAndSummary) {
    // The marks follow finishing order: alpha passes, delta and beta fail, gamma is ignored,
    // giving ".FFi".
    const std::string expected =
        "\n"
        "running 4 tests\n"
        ".FFi\n"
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
    EXPECT_EQ(render("terse", FormatterSettings{}, mixed_run()), expected);
}

// Without failures the summary comes directly under the marks, with no blank line between them.
TEST(TerseFormatter, AllPassedEndsTheLineWithTheSummary) {
    EXPECT_EQ(render("terse", FormatterSettings{},
                     make_run({completed("a", TestOutcome::passed, "", 1),
                               completed("b", TestOutcome::passed, "", 1)})),
              "\nrunning 2 tests\n..\n"
              "test result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 1.23s\n\n");
}

TEST(TerseFormatter, LongLinesCloseWithAProgressCount) {
    // Ninety results are just enough to overflow one line: 88 marks fill it, " 88/90" closes it,
    // and the other two start the next.
    std::vector<CompletedTest> results(90, completed("t", TestOutcome::passed, "", 1));
    const std::string text = render("terse", FormatterSettings{}, make_run(results));
    EXPECT_NE(text.find("\n" + std::string(88, '.') + " 88/90\n..\ntest result: ok. 90 passed"),
              std::string::npos)
        << text;
}

TEST(TerseFormatter, ColoursMarksAndListsOnlyNames) {
    FormatterSettings settings;
    settings.use_color = true;
    const std::string text = render("terse", settings, mixed_run());
    // Each mark carries its own colour and reset, even the two neighbouring failures.
    EXPECT_NE(text.find("\x1b[32m.\x1b[0m\x1b[31mF\x1b[0m\x1b[31mF\x1b[0m\x1b[33mi\x1b[0m\n"),
              std::string::npos);

    std::ostringstream out;
    TerseFormatter formatter(out, FormatterSettings{});
    formatter.list_started();
    formatter.test_listed(TestEntry{"native_setup", nullptr, {}});
    formatter.test_listed(TestEntry{"native_stop_all", nullptr, {}});
    formatter.list_finished(ListSummary{2, 0, 0});
    // The listing ends after the names, with neither a blank line nor totals, although
    // list_finished receives a count of 2.
    EXPECT_EQ(out.str(), "native_setup: test\nnative_stop_all: test\n");
}

}  // namespace
}  // namespace harness
