#include "cli/help_text.hpp"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace harness {

namespace {

struct VariableHelp {
    std::vector<std::string_view> roles;  // several: named together on a line of their own
    std::vector<std::string_view> lines;
};

// The variables with their meanings, the meanings in a column after the longest single name.
std::string variables_text(const Environment& environment) {
    const std::vector<VariableHelp> variables{
        {{variable::threads},
         {"Number of tests run at the same time (a positive",
          "integer); --test-threads takes precedence"}},
        {{variable::no_capture}, {R"(Set to anything but "0": same as --no-capture)"}},
        {{variable::shuffle}, {R"(Set to anything but "0": same as --shuffle)", "(experimental)"}},
        {{variable::shuffle_seed}, {"Same as --shuffle-seed (experimental)"}},
        {{variable::time_unit, variable::time_integration, variable::time_doctest},
         {"Warning and critical times of unit, integration",
          "and documentation tests for --report-time and",
          "--ensure-time, as WARN_MS,CRITICAL_MS in", "milliseconds (defaults 50,100; 500,1000;",
          "500,1000)"}},
        {{variable::backtrace},
         {R"(Set to anything but "0": failure reports show a)", "backtrace of the failing step"}},
        {{variable::min_stack}, {"Minimum stack size of test threads, in bytes"}},
    };
    std::size_t name_width = 0;
    for (const VariableHelp& help : variables) {
        if (help.roles.size() == 1) {
            name_width = std::max(name_width, environment.name(help.roles.front()).size());
        }
    }
    const std::string indent = "    ";
    const std::string column(name_width + 3, ' ');
    std::string text;
    for (const VariableHelp& help : variables) {
        std::string names;
        for (const std::string_view role : help.roles) {
            names += (names.empty() ? "" : ", ") + environment.name(role);
        }
        bool first_line = true;
        if (help.roles.size() == 1) {
            text += indent + names + std::string(column.size() - names.size(), ' ');
        } else {
            text += indent + names + "\n";
            first_line = false;
        }
        for (const std::string_view line : help.lines) {
            text += (first_line ? "" : indent + column) + std::string(line) + "\n";
            first_line = false;
        }
    }
    return text;
}

}  // namespace

std::string help_text(std::string_view program_name, const Environment& environment,
                      std::string_view program_help) {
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
)";
    text += variables_text(environment);
    text += R"(
Filters: every argument that is not an option is a filter. Without filters
every test is selected; with filters, a test is selected when its name
contains any of them (or, with --exact, equals one of them). --skip then
leaves out every test whose name contains its FILTER.

Parallelism: each test runs on a thread of its own. By default as many tests
run at the same time as the machine has processors; --test-threads or
)";
    text += environment.name(variable::threads) +
            R"( sets the number. With 1 the tests run one after another.
A test still running after 60 seconds is reported once; it is never stopped.

Ordering: tests start in ascending byte order of their names. --shuffle runs
them in random order and prints the seed it used; --shuffle-seed with that
seed (or )";
    text += environment.name(variable::shuffle_seed) +
            R"() repeats the order exactly. Neither changes
how many tests run at once.

Capture: what a test prints, its failure report included, is collected and
shown only for failed tests (and with --show-output for passed tests too).
--no-capture, --nocapture or )";
    text += environment.name(variable::no_capture) + R"( turn this off: tests then
print straight to the console.

Exit status: 0 when every selected test passed (also when none was selected,
and after --help or --list), 101 when a test failed or the command line is
invalid.
)";
    if (!program_help.empty()) {
        text.append(1, '\n').append(program_help);
    }
    return text;
}

}  // namespace harness
