// Each program built from the suite says which skrim it runs, through --version and --help, and
// runs no test for either.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/command.hpp"

namespace fault_injection {
namespace {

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

constexpr Binding bindings[] = {
    {NATIVE_SKRIM_FAULTY, FAKE_SKRIM},
    {NATIVE_SKRIM_WITHOUT_SKRIM, MISSING_SKRIM},
};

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

}  // namespace
}  // namespace fault_injection
