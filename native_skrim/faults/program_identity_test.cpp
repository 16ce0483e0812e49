// Each program built from the suite says which skrim it runs, through --version and --help, and
// runs no test for either.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/command.hpp"

namespace fault_injection {
namespace {

// Passes the arguments on in the order given and changes nothing in the environment; a test that
// needs a variable set builds its own command instead.
process::Output run_program(const std::string& program, const std::vector<std::string>& args) {
    process::Command command(program);
    for (const std::string& arg : args) {
        command.arg(arg);
    }
    return command.run();
}

struct Binding {
    const char* program;
    const char* skrim;
};

// The two programs are bound to different skrims, so a loop over both shows that the reported path
// follows the program and is not one fixed text.
constexpr Binding bindings[] = {
    {NATIVE_SKRIM_FAULTY, FAKE_SKRIM},
    {NATIVE_SKRIM_WITHOUT_SKRIM, MISSING_SKRIM},
};

// Standard output is compared whole, so anything a test printed besides the two lines would fail
// here. The second argument list puts --version between a filter that names a test and a thread
// option, to show that its position does not matter.
TEST(ProgramIdentity, VersionGivesTheVersionAndTheBoundSkrim) {
    for (const Binding& binding : bindings) {
        SCOPED_TRACE(binding.program);
        const std::string expected = std::string("native_skrim ") + NATIVE_SKRIM_VERSION +
                                     "\nskrim under test: " + binding.skrim + "\n";
        // Filters and the other options change nothing, as with --help.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--version"},
              std::vector<std::string>{"--exact", "native_setup", "--version", "--test-threads",
                                       "1"}}) {
            const process::Output output = run_program(binding.program, args);
            EXPECT_EQ(output.status.code_or_minus_one(), 0);
            EXPECT_EQ(output.stdout_bytes, expected);
            EXPECT_EQ(output.stderr_bytes, "");
        }
    }
}

// One search string runs from the last word of the preceding help text, through the bound skrim,
// to the heading of the variables. It therefore pins the order of the three and the blank lines
// between them, with nothing else allowed in between.
TEST(ProgramIdentity, HelpNamesTheBoundSkrimBeforeTheProgramsVariables) {
    for (const Binding& binding : bindings) {
        SCOPED_TRACE(binding.program);
        const process::Output output = run_program(binding.program, {"--help"});
        EXPECT_EQ(output.status.code_or_minus_one(), 0);
        EXPECT_NE(output.stdout_bytes.find(
                      std::string("invalid.\n\nThe skrim under test (fixed when this program was "
                                  "built):\n    ") +
                      binding.skrim + "\n\nEnvironment variables that show why a skrim fails:\n"),
                  std::string::npos)
            << output.stdout_bytes;
    }
}

// The program's own variables, in the column of the harness's.
TEST(ProgramIdentity, HelpEndsWithTheProgramsVariables) {
    const process::Output output = run_program(NATIVE_SKRIM_FAULTY, {"--help"});
    // The raw string keeps its line breaks and column spaces, and ends with a newline. A change to
    // the wording, the wrapping or the order of the variables has to be repeated here, and text
    // added after the last variable fails the test.
    EXPECT_TRUE(output.stdout_bytes.ends_with(
        R"(Environment variables that show why a skrim fails:
    NATIVE_SKRIM_TRACE        Set to anything but "0": every run of skrim writes
                              an entry into the test's output: the command line,
                              ready to paste into a shell after the test's home=
                              line, standard input, exit status, time taken and
                              both output streams
    NATIVE_SKRIM_KEEP_HOME    Set to anything but "0": a failing test leaves its
                              isolated home in place, and its report ends with
                              a line naming it
    NATIVE_SKRIM_RUN_TIMEOUT  A number of seconds: a run of skrim or a poll child
                              still going that long after its start is ended
                              with everything it started, and the test fails
                              with a report naming the command and the limit
)")) << output.stdout_bytes;
}

// A value that is not a positive number of seconds stops the run before any test, as an
// unusable variable of the harness does; --help and --list still answer.
TEST(ProgramIdentity, AnUnusableRunTimeoutStopsTheRun) {
    // One value for each way to be unusable: "abc" is no number, "0" and "-5" are not positive,
    // and "1.2345" has four decimals where three are allowed.
    for (const char* value : {"abc", "0", "-5", "1.2345"}) {
        SCOPED_TRACE(value);
        process::Command command(NATIVE_SKRIM_FAULTY);
        command.env("NATIVE_SKRIM_RUN_TIMEOUT", value);
        const process::Output output = command.run();
        EXPECT_EQ(output.status.code_or_minus_one(), 101);
        // An empty standard output shows that the run stopped before any test reported; the
        // message goes to standard error alone.
        EXPECT_EQ(output.stdout_bytes, "");
        EXPECT_EQ(output.stderr_bytes,
                  std::string("error: NATIVE_SKRIM_RUN_TIMEOUT is `") + value +
                      "`, should be a positive number of seconds (at most 604800, with up to "
                      "three decimals).\n");
        for (const char* answered : {"--help", "--list"}) {
            // The copy keeps the unusable value in its environment but leaves the original without
            // the extra argument, so --list is not run with --help still in front of it.
            EXPECT_EQ(process::Command(command).arg(answered).run().status.code_or_minus_one(), 0);
        }
    }
}

}  // namespace
}  // namespace fault_injection
