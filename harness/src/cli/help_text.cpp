#include "cli/help_text.hpp"

namespace harness {

std::string help_text(std::string_view program_name) {
    std::string text = "Usage: " + std::string(program_name) + " [OPTIONS] [FILTERS...]\n";
    text += R"(
Options:
    -h, --help                      Display this message and run nothing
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

Environment variables:
    SKRIM_TEST_THREADS        Number of tests run at the same time (a positive
                              integer); --test-threads takes precedence
    SKRIM_TEST_NOCAPTURE      Set to anything but "0": same as --no-capture
    SKRIM_TEST_SHUFFLE        Set to anything but "0": same as --shuffle
                              (experimental)
    SKRIM_TEST_SHUFFLE_SEED   Same as --shuffle-seed (experimental)
    SKRIM_TEST_TIME_UNIT, SKRIM_TEST_TIME_INTEGRATION, SKRIM_TEST_TIME_DOCTEST
                              Warning and critical times of unit, integration
                              and documentation tests for --report-time and
                              --ensure-time, as WARN_MS,CRITICAL_MS in
                              milliseconds (defaults 50,100; 500,1000;
                              500,1000)
    SKRIM_TEST_BACKTRACE      Set to anything but "0": failure reports show a
                              backtrace of the failing step
    SKRIM_TEST_MIN_STACK      Minimum stack size of test threads, in bytes

Filters: every argument that is not an option is a filter. Without filters
every test is selected; with filters, a test is selected when its name
contains any of them (or, with --exact, equals one of them). --skip then
leaves out every test whose name contains its FILTER.

Parallelism: each test runs on a thread of its own. By default as many tests
run at the same time as the machine has processors; --test-threads or
SKRIM_TEST_THREADS sets the number. With 1 the tests run one after another.
A test still running after 60 seconds is reported once; it is never stopped.

Ordering: tests start in ascending byte order of their names. --shuffle runs
them in random order and prints the seed it used; --shuffle-seed with that
seed (or SKRIM_TEST_SHUFFLE_SEED) repeats the order exactly. Neither changes
how many tests run at once.

Capture: what a test prints, its failure report included, is collected and
shown only for failed tests (and with --show-output for passed tests too).
--no-capture, --nocapture or SKRIM_TEST_NOCAPTURE turn this off: tests then
print straight to the console.

Exit status: 0 when every selected test passed (also when none was selected,
and after --help or --list), 101 when a test failed or the command line is
invalid.
)";
    return text;
}

}  // namespace harness
