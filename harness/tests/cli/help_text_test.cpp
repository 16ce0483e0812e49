/*
 * Pins the exact text of the options section of the help, so that a changed option, meaning or
 * column shows up as a difference. The help is built from an empty set of variables, then the
 * section is cut out between its own heading and the next one and compared as a whole. The
 * remaining sections are not looked at here.
 */
#include "cli/help_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "cli/fake_environment.hpp"

namespace harness {
namespace {

// The option lines are made from the table of options and the table of report formats; what
// they print is fixed, the column of meanings and the line of its own for a long option included.
TEST(HelpText, OptionsSectionIsMadeFromTheTablesAsBefore) {
    // With an empty map each lookup in this environment gives nullopt, whatever is set where the
    // test runs.
    const std::string help = help_text("tool", testing::fake_environment({}));
    // The newlines on both sides make the search match a whole line only.
    const std::string heading = "\nOptions:\n";
    const auto start = help.find(heading);
    // The newline matched first here is that of the empty line between the sections; the newline
    // ending the last option line stays in the cut.
    const auto end = help.find("\nEnvironment variables:\n");
    // Both positions must exist before the arithmetic below: npos plus the heading's 10 characters
    // wraps round to 9 and would cut from an unrelated place.
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // Meanings start after 36 characters. The --color line fills 33 and is padded with 3 spaces;
    // the --format line fills 40, so its meaning moves to the next line.
    EXPECT_EQ(help.substr(start + heading.size(), end - start - heading.size()),
              R"(    -h, --help                      Display this message and run nothing
        --version                   Print the program's version and run nothing
        --list                      List the selected tests instead of running them
        --exact                     Filters must equal a whole test name, not be contained in it
        --skip FILTER               Leave out tests whose names contain FILTER; repeatable
        --test-threads n_threads    Number of tests run at the same time
        --no-capture                Do not capture each test's output; print it directly
        --nocapture                 Older form of --no-capture, still accepted
        --show-output               Also show the captured output of passed tests
    -q, --quiet                     One character per test instead of one line (--format=terse)
        --format pretty|terse|json|junit
                                    Report format; pretty is the default, json and junit are experimental
        --color auto|always|never   Colour the report; auto: when stdout is a terminal and tests run one at a time
        --ignored                   Run only ignored tests
        --include-ignored           Run ignored and other tests
        --test                      Run tests, not benchmarks
        --bench                     Run benchmarks instead of tests
        --logfile PATH              Also write one line per result to PATH (deprecated)
    -Z unstable-options             Allow the experimental options below
        --fail-fast                 Start no new test after the first failure
        --force-run-in-process      Run tests inside the test process (they always are)
        --exclude-should-panic      Leave out tests that are expected to fail
        --report-time               Show the time each test took
        --ensure-time               Fail a test that takes longer than its critical time
        --shuffle                   Run the tests in random order
        --shuffle-seed SEED         Run the tests in the random order given by SEED
)");
}

}  // namespace
}  // namespace harness
