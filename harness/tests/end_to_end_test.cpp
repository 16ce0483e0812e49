// Runs the demo program (demo_program.cpp) as a child process and judges its output.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "demo_run.hpp"
#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"

namespace harness {
namespace {

using testing::DemoRun;
using testing::DemoSettings;
using testing::run_demo;

// The usage line is expected to name the demo by exactly this string, so the help and version
// tests hold while the demo is started under the same path.
const std::string demo = HARNESS_DEMO_PROGRAM;

// Replaces what differs from run to run: times, and the line and column of the failing step.
std::string normalized(const std::string& text) {
    // The pattern wants exactly two decimals and takes in the unit: "finished in 0.05s" becomes
    // "finished in T". A time printed in another precision stays as it is and fails the
    // comparison. None of the four replacements yields text another one matches, so their order
    // does not matter.
    std::string result =
        std::regex_replace(text, std::regex("finished in [0-9]+\\.[0-9]{2}s"), "finished in T");
    // $1 puts the file name back, so "demo_program.cpp:42:5:" becomes "demo_program.cpp:L:C:" and
    // the path before it is still compared.
    result =
        std::regex_replace(result, std::regex("(demo_program\\.cpp):[0-9]+:[0-9]+:"), "$1:L:C:");
    // The JSON time is a bare number, and T stands without quotes too. The JUnit pattern below
    // keeps its quotes.
    result = std::regex_replace(result, std::regex("\"exec_time\": [0-9.]+"), "\"exec_time\": T");
    result = std::regex_replace(result, std::regex("time=\"[0-9.]+\""), "time=\"T\"");
    return result;
}

// Splits at newlines and drops them. Empty lines are kept, so for output that starts with a
// newline element 0 is "" and the "running ..." line is element 1. A newline at the very end adds
// no empty element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Kept apart from the report because a run without capture sends the two to different streams.
const std::string printed_by_fails_with_output = "about to compare\n";

// Holds L:C in place of the position, so it matches output that has gone through normalized().
const std::string report_of_fails_with_output =
    "thread 'fails_with_output' failed at harness/tests/demo_program.cpp:L:C:\n"
    "assertion `left == right` failed: sums differ\n"
    "  left: 2\n"
    " right: 3\n"
    "note: run with `DEMO_TEST_BACKTRACE=1` environment variable to display a backtrace\n";

// With capture, what the test printed comes first and its report follows. Constants at namespace
// scope are initialised in the order they are defined in this file, so this one must stay below
// the two it joins.
const std::string failure_of_fails_with_output =
    printed_by_fails_with_output + report_of_fails_with_output;

// A foreign exception is reported with its message alone: no source position, no assertion text
// and no note about the backtrace.
const std::string failure_of_foreign_exception =
    "thread 'throws_foreign_exception' failed:\n"
    "disk on fire\n";

// The end of a run in which no test is filtered out: 3 passed + 2 failed + 1 ignored = 6. The
// failures stand in name order, first with their captured output, then as a list of names. A test
// added to the demo changes these counts and the expected texts of most tests below.
const std::string demo_failures_and_summary =
    "\n"
    "failures:\n"
    "\n"
    "---- fails_with_output stdout ----\n" +
    failure_of_fails_with_output +
    "\n"
    "---- throws_foreign_exception stdout ----\n" +
    failure_of_foreign_exception +
    "\n"
    "\n"
    "failures:\n"
    "    fails_with_output\n"
    "    throws_foreign_exception\n"
    "\n"
    "test result: FAILED. 3 passed; 2 failed; 1 ignored; 0 measured; 0 filtered out; "
    "finished in T\n"
    "\n";

TEST(EndToEnd, DefaultRunReportsEveryTestFailuresAndSummary) {
    // The braces nest as settings, map, and one name and value pair.
    const DemoRun run = run_demo({}, {{{"DEMO_TEST_THREADS", "4"}}});
    // Stops here after a signal, as status would then hold the signal number and not an exit
    // status.
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, "");
    const std::string out = normalized(run.out);
    // The count includes the ignored test.
    const std::string head = "\nrunning 6 tests\n";
    // Must hold before the code below cuts the output at head.size().
    ASSERT_EQ(out.substr(0, head.size()), head) << out;
    const auto failures_at = out.find(demo_failures_and_summary);
    // The position is used in arithmetic and as a length from here on, so a missing summary has to
    // end the test.
    ASSERT_NE(failures_at, std::string::npos) << out;
    // The summary must be the last thing printed.
    EXPECT_EQ(failures_at + demo_failures_and_summary.size(), out.size());
    // In parallel, lines come in the order tests end.
    std::vector<std::string> result_lines =
        lines_of(out.substr(head.size(), failures_at - head.size()));
    // Sorting makes the comparison independent of which thread finished first; the expected lines
    // below are therefore in sorted order.
    std::sort(result_lines.begin(), result_lines.end());
    EXPECT_EQ(result_lines, (std::vector<std::string>{
                                "test adds_numbers ... ok",
                                "test fails_with_output ... FAILED",
                                "test joins_words ... ok",
                                "test needs_network ... ignored, no network here",
                                "test sleeps_a_while ... ok",
                                "test throws_foreign_exception ... FAILED",
                            }));
    // The slow test ends after the quick ones.
    EXPECT_EQ(lines_of(out.substr(0, failures_at)).back(), "test sleeps_a_while ... ok");
}

TEST(EndToEnd, OneThreadRunsInNameOrder) {
    const DemoRun run = run_demo({"--test-threads", "1"});
    EXPECT_EQ(run.status, 101);
    // One thread fixes the order, so the whole output can be compared at once. The ignored test
    // keeps its place among the names.
    EXPECT_EQ(normalized(run.out),
              "\n"
              "running 6 tests\n"
              "test adds_numbers ... ok\n"
              "test fails_with_output ... FAILED\n"
              "test joins_words ... ok\n"
              "test needs_network ... ignored, no network here\n"
              "test sleeps_a_while ... ok\n"
              "test throws_foreign_exception ... FAILED\n" +
                  demo_failures_and_summary);
    EXPECT_EQ(run.err, "");
}

TEST(EndToEnd, FiltersSelectByNameAndCountTheRest) {
    // "s_w" occurs in fails_with_output and joins_words and in no other name, so 2 tests run and 6
    // - 2 = 4 are filtered out.
    const DemoRun substring = run_demo({"s_w", "--test-threads=1"});
    EXPECT_EQ(substring.status, 101);
    EXPECT_EQ(lines_of(substring.out).at(1), "running 2 tests");
    EXPECT_NE(substring.out.find("test fails_with_output ... FAILED\n"
                                 "test joins_words ... ok\n"),
              std::string::npos);
    EXPECT_NE(normalized(substring.out)
                  .find("test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 4 "
                        "filtered out; finished in T\n"),
              std::string::npos);

    // With --exact a filter must equal the whole name. "adds" equals none and is not an error; the
    // other filter selects one test, which leaves 5 filtered out.
    const DemoRun exact = run_demo({"--exact", "adds_numbers", "adds"});
    EXPECT_EQ(exact.status, 0);
    EXPECT_EQ(normalized(exact.out),
              "\nrunning 1 test\ntest adds_numbers ... ok\n\n"
              "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 5 filtered out; "
              "finished in T\n\n");

    // Selecting nothing counts as success: the result is ok, the status 0, and all 6 tests are
    // filtered out.
    const DemoRun none = run_demo({"no_such_test"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(normalized(none.out),
              "\nrunning 0 tests\n\n"
              "test result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 6 filtered out; "
              "finished in T\n\n");

    // Each --skip adds a pattern, and each of these three removes one test. Both failing tests are
    // among them, and the ignored test left over does not fail the run, so the status is 0.
    const DemoRun skipped = run_demo({"--skip", "fails", "--skip", "throws", "--skip", "sleeps"});
    EXPECT_EQ(skipped.status, 0);
    EXPECT_NE(
        normalized(skipped.out).find("2 passed; 0 failed; 1 ignored; 0 measured; 3 filtered out"),
        std::string::npos);
}

TEST(EndToEnd, ListPrintsNamesAndCounts) {
    const DemoRun list = run_demo({"--list"});
    EXPECT_EQ(list.status, 0);
    // Listing runs nothing, so the ignored test appears like the others and the failing ones do
    // not affect the status.
    EXPECT_EQ(list.out,
              "adds_numbers: test\n"
              "fails_with_output: test\n"
              "joins_words: test\n"
              "needs_network: test\n"
              "sleeps_a_while: test\n"
              "throws_foreign_exception: test\n"
              "\n"
              "6 tests, 0 benchmarks\n");
    EXPECT_EQ(list.err, "");

    // The terse format drops the empty line and the count. Filters apply to the list as well:
    // "word" occurs in joins_words alone.
    const DemoRun terse = run_demo({"--list", "--format", "terse", "word"});
    EXPECT_EQ(terse.status, 0);
    EXPECT_EQ(terse.out, "joins_words: test\n");
}

TEST(EndToEnd, QuietPrintsOneCharacterPerTest) {
    const DemoRun run = run_demo({"-q", "--test-threads", "1"});
    EXPECT_EQ(run.status, 101);
    // In name order: adds_numbers ".", fails_with_output "F", joins_words ".", needs_network "i",
    // sleeps_a_while ".", throws_foreign_exception "F". The failures and the summary are the same
    // as in the default format.
    EXPECT_EQ(normalized(run.out), "\nrunning 6 tests\n.F.i.F\n" + demo_failures_and_summary);
}

TEST(EndToEnd, JsonReportsOneObjectPerEvent) {
    const DemoRun run =
        run_demo({"-Z", "unstable-options", "--format=json", "--test-threads", "1"});
    EXPECT_EQ(run.status, 101);
    // Escapes newlines and nothing else, which is enough for the two failure texts: they hold no
    // double quote or backslash. Should one be added to the demo's messages, it has to be escaped
    // here too.
    auto json_text = [](const std::string& text) {
        std::string escaped;
        for (const char c : text) {
            if (c == '\n') {
                escaped += "\\n";
            } else {
                escaped += c;
            }
        }
        return escaped;
    };
    // The newlines inside the raw strings are part of the expected text, one after each object.
    // One thread puts each test's "started" event right before its result. The ignored test has a
    // "started" event too, and its reason is given as "message".
    const std::string expected =
        R"({ "type": "suite", "event": "started", "test_count": 6 }
{ "type": "test", "event": "started", "name": "adds_numbers" }
{ "type": "test", "name": "adds_numbers", "event": "ok" }
{ "type": "test", "event": "started", "name": "fails_with_output" }
{ "type": "test", "name": "fails_with_output", "event": "failed", "stdout": ")" +
        json_text(failure_of_fails_with_output) + R"(" }
{ "type": "test", "event": "started", "name": "joins_words" }
{ "type": "test", "name": "joins_words", "event": "ok" }
{ "type": "test", "event": "started", "name": "needs_network" }
{ "type": "test", "name": "needs_network", "event": "ignored", "message": "no network here" }
{ "type": "test", "event": "started", "name": "sleeps_a_while" }
{ "type": "test", "name": "sleeps_a_while", "event": "ok" }
{ "type": "test", "event": "started", "name": "throws_foreign_exception" }
{ "type": "test", "name": "throws_foreign_exception", "event": "failed", "stdout": ")" +
        json_text(failure_of_foreign_exception) + R"(" }
{ "type": "suite", "event": "failed", "passed": 3, "failed": 2, "ignored": 1, "measured": 0, "filtered_out": 0, "exec_time": T }
)";
    EXPECT_EQ(normalized(run.out), expected);
}

TEST(EndToEnd, JunitWritesOneDocument) {
    const DemoRun run =
        run_demo({"-Zunstable-options", "--format", "junit", "--test-threads", "1"});
    EXPECT_EQ(run.status, 101);
    // Apostrophes are the one special XML character in the failure texts. In the default
    // replacement format "$" is special and "&" is not, so "&apos;" is inserted as written.
    auto xml_text = [](const std::string& text) {
        return std::regex_replace(text, std::regex("'"), "&apos;");
    };
    // The pieces join without line breaks: the document is a single line apart from the newlines
    // inside the failure texts, with one newline at its end. tests="6" includes the skipped test,
    // whose reason is not shown.
    const std::string expected =
        R"(<?xml version="1.0" encoding="UTF-8"?><testsuites>)"
        R"(<testsuite name="test" package="test" id="0" errors="0" failures="2" tests="6" skipped="1" >)"
        R"(<testcase classname="integration" name="adds_numbers" time="T"/>)"
        R"(<testcase classname="integration" name="fails_with_output" time="T"><failure type="assert"/><system-out>)" +
        xml_text(failure_of_fails_with_output) +
        R"(</system-out></testcase>)"
        R"(<testcase classname="integration" name="joins_words" time="T"/>)"
        R"(<testcase classname="integration" name="needs_network" time="T"><skipped/></testcase>)"
        R"(<testcase classname="integration" name="sleeps_a_while" time="T"/>)"
        R"(<testcase classname="integration" name="throws_foreign_exception" time="T"><failure type="assert"/><system-out>)" +
        xml_text(failure_of_foreign_exception) +
        R"(</system-out></testcase>)"
        R"(<system-out/><system-err/></testsuite></testsuites>)"
        "\n";
    EXPECT_EQ(normalized(run.out), expected);
}

TEST(EndToEnd, InvalidCommandLinesPrintTheErrorAndExit101) {
    // The last row has no arguments, so its error can come from the variable alone.
    const struct {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string err;
    } cases[] = {
        {{"--test-threads", "0"}, {}, "error: argument for --test-threads must not be 0\n"},
        {{"--format", "json"},
         {},
         "error: the json format is experimental and needs -Z unstable-options\n"},
        {{"--ignored", "--include-ignored"},
         {},
         "error: the options --include-ignored and --ignored are mutually exclusive\n"},
        {{"--bogus"}, {}, "error: unrecognized option: '--bogus'\n"},
        {{},
         {{"DEMO_TEST_THREADS", "lots"}},
         "error: DEMO_TEST_THREADS is `lots`, should be a positive integer.\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.err);
        // Only the environment is given; close_stdout_reader keeps its default of false.
        const DemoRun run = run_demo(row.arguments, {row.environment});
        ASSERT_TRUE(run.exited);
        // A run with failing tests exits with 101 as well. The error text and the empty standard
        // output are what show that no test was started.
        EXPECT_EQ(run.status, 101);
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST(EndToEnd, HelpDescribesUsageOptionsAndVariables) {
    // --format json without -Z unstable-options is refused in an ordinary run; together with
    // --help it is not, and the help is still printed as text.
    const DemoRun run = run_demo({"--help", "--format", "json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // at() throws on empty output, which GoogleTest reports as a failure, where [] would be
    // undefined behaviour.
    EXPECT_EQ(lines_of(run.out).at(0), "Usage: " + demo + " [OPTIONS] [FILTERS...]");
    // Checks that each word is present, not its place or its description. A new option or variable
    // needs its own entry here to be covered.
    for (const char* word : {"--help",
                             "--version",
                             "--list",
                             "--exact",
                             "--skip",
                             "--test-threads",
                             "--no-capture",
                             "--nocapture",
                             "--show-output",
                             "--quiet",
                             "--format",
                             "--color",
                             "--ignored",
                             "--include-ignored",
                             "--test",
                             "--bench",
                             "--logfile",
                             "-Z unstable-options",
                             "--fail-fast",
                             "--force-run-in-process",
                             "--exclude-should-panic",
                             "--report-time",
                             "--ensure-time",
                             "--shuffle",
                             "--shuffle-seed",
                             "DEMO_TEST_THREADS",
                             "DEMO_TEST_NOCAPTURE",
                             "DEMO_TEST_SHUFFLE",
                             "DEMO_TEST_SHUFFLE_SEED",
                             "DEMO_TEST_TIME_UNIT",
                             "DEMO_TEST_TIME_INTEGRATION",
                             "DEMO_TEST_TIME_DOCTEST",
                             "DEMO_TEST_BACKTRACE",
                             "DEMO_TEST_MIN_STACK",
                             "NO_COLOR",
                             "Filters:",
                             "Parallelism:",
                             "Ordering:",
                             "Capture:"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

// --version prints what the program gives and runs nothing, whatever else the command line
// holds, as --help does; --help wins over it, and a command line that does not parse is refused.
TEST(EndToEnd, VersionPrintsTheProgramsTextAndRunsNothing) {
    // Serves both as the expected first line of the help and as the mark by which the loop below
    // recognises the help row.
    const std::string usage = "Usage: " + demo + " [OPTIONS] [FILTERS...]\n";
    // The second row holds --format json without -Z, which on its own is refused; with --version
    // it does no harm. The last row shows the limit: an unknown option is refused even beside
    // --version.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out_start;  // the whole output, or for the help its first line
        std::string err;
    } cases[] = {
        {{"--version"}, 0, testing::demo_program_version, ""},
        {{"--list", "adds", "--version", "--format", "json", "--color", "pink"},
         0,
         testing::demo_program_version,
         ""},
        {{"--version", "--help"}, 0, usage, ""},
        {{"--version", "--bogus"}, 101, "", "error: unrecognized option: '--bogus'\n"},
    };
    for (const auto& row : cases) {
        // Uses front() and back(), so each row needs at least one argument.
        SCOPED_TRACE(row.arguments.front() + " " + row.arguments.back());
        const DemoRun run = run_demo(row.arguments);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.err, row.err);
        // The help is compared by its first line, the other rows by their whole output. The empty
        // text of the refused row therefore demands that nothing was printed.
        if (row.out_start == usage) {
            EXPECT_TRUE(run.out.starts_with(usage)) << run.out;
        } else {
            EXPECT_EQ(run.out, row.out_start);
        }
    }
}

// The program's own help text ends the help, after an empty line.
TEST(EndToEnd, HelpEndsWithTheProgramsOwnText) {
    const DemoRun run = run_demo({"--help"});
    EXPECT_EQ(run.status, 0);
    // "invalid." ends the harness's own part of the help, and the two newlines after it make the
    // empty line. The conversion to std::string is needed because a literal and a pointer cannot
    // be added.
    EXPECT_TRUE(run.out.ends_with("invalid.\n\n" + std::string(testing::demo_program_help)))
        << run.out;
}

// The program names the harness's variables: the demo's prefix is read, another program's is not.
TEST(EndToEnd, VariablesCarryThePrefixTheProgramGives) {
    const DemoRun own = run_demo({"adds"}, {{{"DEMO_TEST_THREADS", "lots"}}});
    EXPECT_EQ(own.status, 101);
    EXPECT_EQ(own.err, "error: DEMO_TEST_THREADS is `lots`, should be a positive integer.\n");

    // Both variables hold a value that is refused when read, as the run above shows, so status 0
    // and no error mean that neither was looked at.
    const DemoRun foreign =
        run_demo({"adds"}, {{{"SKRIM_TEST_THREADS", "lots"}, {"TEST_THREADS", "lots"}}});
    EXPECT_EQ(foreign.status, 0);
    EXPECT_EQ(foreign.err, "");

    const DemoRun help = run_demo({"--help"});
    EXPECT_EQ(help.out.find("SKRIM"), std::string::npos);
    // The meanings stand in one column after the longest name.
    EXPECT_NE(help.out.find("\n    DEMO_TEST_THREADS        Number of tests run at the same time "
                            "(a positive\n                             integer);"),
              std::string::npos)
        << help.out;
    // The column starts after 4 + 22 + 3 = 29 characters, 22 being the length of this name.
    // DEMO_TEST_THREADS has 17 and is padded with 8 spaces to the same place.
    EXPECT_NE(
        help.out.find("\n    DEMO_TEST_SHUFFLE_SEED   Same as --shuffle-seed (experimental)\n"),
        std::string::npos);
    // These three names together run past the column, so their meaning starts on the next line,
    // indented by 29 spaces.
    EXPECT_NE(help.out.find("\n    DEMO_TEST_TIME_UNIT, DEMO_TEST_TIME_INTEGRATION, "
                            "DEMO_TEST_TIME_DOCTEST\n                             Warning"),
              std::string::npos);
    // A variable every program shares keeps its name.
    EXPECT_NE(help.out.find("\n    NO_COLOR                 Set and not empty: --color auto does "
                            "not colour\n\nFilters:"),
              std::string::npos)
        << help.out;
}

TEST(EndToEnd, WithoutCaptureTestsPrintStraightToTheConsole) {
    // Two ways to turn capture off, by option and by variable, must give the same output.
    for (const DemoSettings& settings :
         {DemoSettings{{}}, DemoSettings{{{"DEMO_TEST_NOCAPTURE", "1"}}}}) {
        // An empty environment marks the round that uses the option; in the other round the
        // variable has to work alone. One thread keeps a test's output between its name and its
        // result.
        const std::vector<std::string> arguments =
            settings.environment.empty()
                ? std::vector<std::string>{"--nocapture", "--test-threads", "1", "s_w"}
                : std::vector<std::string>{"--test-threads", "1", "s_w"};
        const DemoRun run = run_demo(arguments, settings);
        EXPECT_EQ(run.status, 101);
        // What the test prints stays on standard output; its failure report goes to standard
        // error.
        EXPECT_EQ(normalized(run.err), report_of_fails_with_output);
        // "test NAME ... " is written before the test runs, so the printed text follows it
        // directly and the result comes after that. Nothing was captured, so the first "failures:"
        // heading has no output below it and the list of names follows at once.
        EXPECT_EQ(normalized(run.out),
                  "\nrunning 2 tests\n"
                  "test fails_with_output ... " +
                      printed_by_fails_with_output +
                      "FAILED\n"
                      "test joins_words ... joining words\n"
                      "ok\n"
                      "\n"
                      "failures:\n"
                      "\n"
                      "failures:\n"
                      "    fails_with_output\n"
                      "\n"
                      "test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 4 filtered "
                      "out; finished in T\n\n");
    }
}

TEST(EndToEnd, ShowOutputAlsoShowsPassedTestsOutput) {
    const DemoRun run = run_demo({"--show-output", "joins"});
    EXPECT_EQ(run.status, 0);
    // The first "successes:" section holds the captured output and the second the names, like the
    // two "failures:" sections. Without the option the output of a passed test is not shown, as in
    // the default run.
    EXPECT_EQ(normalized(run.out),
              "\nrunning 1 test\ntest joins_words ... ok\n"
              "\nsuccesses:\n\n---- joins_words stdout ----\njoining words\n\n"
              "\nsuccesses:\n    joins_words\n"
              "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 5 filtered out; "
              "finished in T\n\n");
}

TEST(EndToEnd, IgnoredTestsRunOnRequest) {
    // Runs the ignored test and no other; the 5 ordinary tests count as filtered out.
    const DemoRun only = run_demo({"--ignored"});
    EXPECT_EQ(only.status, 101);  // the ignored demo test throws when run
    EXPECT_NE(normalized(only.out).find("test needs_network ... FAILED\n"), std::string::npos);
    EXPECT_NE(
        normalized(only.out).find("0 passed; 1 failed; 0 ignored; 0 measured; 5 filtered out"),
        std::string::npos);

    // All 6 run: the ignored test joins the 2 usual failures, giving 3 passed and 3 failed. Lines
    // may come in any order here, so the counts alone are compared.
    const DemoRun all = run_demo({"--include-ignored"});
    EXPECT_NE(normalized(all.out).find("3 passed; 3 failed; 0 ignored; 0 measured; 0 filtered out"),
              std::string::npos);
}

TEST(EndToEnd, ShuffleSeedGivesAReproducibleOrder) {
    auto order_of = [](const DemoRun& run) {
        std::vector<std::string> names;
        for (const std::string& line : lines_of(run.out)) {
            // "test result: ..." also starts with "test " but has no " ... ", so the summary is
            // left out. In "test adds_numbers ... ok" the separator is at 17, and 17 - 5 = 12
            // characters from position 5 give the name.
            if (line.rfind("test ", 0) == 0 && line.find(" ... ") != std::string::npos) {
                names.push_back(line.substr(5, line.find(" ... ") - 5));
            }
        }
        return names;
    };
    // One thread makes the order of the printed lines the order of the run. The seed turns
    // shuffling on without --shuffle.
    const std::vector<std::string> arguments{"-Z", "unstable-options", "--shuffle-seed",
                                             "5",  "--test-threads",   "1"};
    const DemoRun first = run_demo(arguments);
    const DemoRun second = run_demo(arguments);
    EXPECT_EQ(lines_of(first.out).at(1), "running 6 tests (shuffle seed: 5)");
    // Makes sure names were found at all, since two empty lists would also be equal.
    EXPECT_EQ(order_of(first).size(), 6u);
    EXPECT_EQ(order_of(first), order_of(second));

    // The variables need -Z unstable-options too, and the same seed must give the same order as
    // the option.
    const DemoRun from_variables =
        run_demo({"-Z", "unstable-options", "--test-threads", "1"},
                 {{{"DEMO_TEST_SHUFFLE", "1"}, {"DEMO_TEST_SHUFFLE_SEED", "5"}}});
    EXPECT_EQ(order_of(from_variables), order_of(first));

    // No seed is given, so the one printed is not known beforehand and is matched as digits.
    const DemoRun clock_seed = run_demo({"-Z", "unstable-options", "--shuffle", "adds"});
    EXPECT_TRUE(std::regex_search(clock_seed.out,
                                  std::regex("\nrunning 1 test \\(shuffle seed: [0-9]+\\)\n")))
        << clock_seed.out;
}

TEST(EndToEnd, FailFastStopsAfterTheFirstFailure) {
    const DemoRun run = run_demo({"-Z", "unstable-options", "--fail-fast", "--test-threads", "1"});
    EXPECT_EQ(run.status, 101);
    const std::string out = normalized(run.out);
    // The heading right after the second result shows that no third test was reported. One thread
    // is needed for this, as it puts adds_numbers first and the failing test second.
    EXPECT_NE(out.find("test adds_numbers ... ok\ntest fails_with_output ... FAILED\n\nfailures:"),
              std::string::npos)
        << out;
    // The ignored test comes later in name order than the failure, so it is not counted either.
    EXPECT_NE(out.find("test result: FAILED. 1 passed; 1 failed; 0 ignored;"), std::string::npos);
}

TEST(EndToEnd, LogfileRecordsEachResultAndWarns) {
    // The folder must stay in scope until the log has been read back below.
    const foundation::TempDir folder = foundation::TempDir::create();
    const std::string path = (folder.path() / "results.log").string();
    const DemoRun run = run_demo({"--logfile", path, "--test-threads", "1"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, "warning: `--logfile` is deprecated\n");
    // The log has one line per test with the result first, without the reason of the ignored test.
    // The order is that of the names because of the single thread.
    EXPECT_EQ(foundation::read_file(path),
              "ok adds_numbers\n"
              "failed fails_with_output\n"
              "ok joins_words\n"
              "ignored needs_network\n"
              "ok sleeps_a_while\n"
              "failed throws_foreign_exception\n");
}

TEST(EndToEnd, BacktraceVariableReplacesTheNote) {
    const DemoRun run = run_demo({"fails_with"}, {{{"DEMO_TEST_BACKTRACE", "1"}}});
    EXPECT_EQ(run.status, 101);
    // The backtrace starts where the note would stand. Just the start of frame 0 is matched,
    // because the frames themselves depend on the build.
    EXPECT_NE(run.out.find(" right: 3\nstack backtrace:\n   0: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("note: run with"), std::string::npos);

    // "0" counts as off, so the note is back.
    const DemoRun off = run_demo({"fails_with"}, {{{"DEMO_TEST_BACKTRACE", "0"}}});
    EXPECT_NE(off.out.find(" right: 3\nnote: run with `DEMO_TEST_BACKTRACE=1`"), std::string::npos);
}

TEST(EndToEnd, ClosedStdoutDoesNotKillTheRun) {
    DemoSettings settings;
    // Writing to a pipe that has no reader raises SIGPIPE, which by default ends the process.
    settings.close_stdout_reader = true;
    const DemoRun run = run_demo({}, settings);
    ASSERT_TRUE(run.exited) << "killed by signal " << run.status;
    // The tests still ran to their end: 101 comes from the demo's two failing tests. Their output
    // is lost with the reader, so it is not checked.
    EXPECT_EQ(run.status, 101);
}

TEST(EndToEnd, ColorAlwaysColoursTheReport) {
    // Standard output is captured here and is no terminal, so colour has to be asked for.
    const DemoRun run = run_demo({"--color", "always", "adds"});
    EXPECT_NE(run.out.find("test adds_numbers ... \x1b[32mok\x1b[0m\n"), std::string::npos);
    // NO_COLOR only turns auto colour off.
    const DemoRun asked = run_demo({"--color", "always", "adds"}, {{{"NO_COLOR", "1"}}});
    EXPECT_EQ(normalized(asked.out), normalized(run.out));
    // With auto, captured output gets no escape sequence at all.
    const DemoRun piped = run_demo({"--color", "auto", "--test-threads", "1", "adds"});
    EXPECT_EQ(piped.out.find("\x1b["), std::string::npos);
}

}  // namespace
}  // namespace harness
