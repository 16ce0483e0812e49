// Windows puts the program in the caller's place by starting it with the caller's standard
// handles and environment and exiting with its code; a child of the tests does so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/command.hpp"

namespace {

struct Replacement {
    const char* name;
    std::vector<std::string> program_and_args;
    const char* stdin_bytes;
    int code;
    const char* stdout_bytes;
    const char* stderr_bytes;
};

class ReplaceCurrentProcess : public ::testing::TestWithParam<Replacement> {};

TEST_P(ReplaceCurrentProcess, RunsTheProgramOnTheSameStreamsOrReportsWhyNot) {
    const Replacement& c = GetParam();
    process::Command command(PROCESS_REPLACING_CHILD);
    for (const std::string& arg : c.program_and_args) {
        command.arg(arg);
    }
    command.stdin_bytes(c.stdin_bytes).env("REPLACED_BY", "the caller");
    const process::Output output = command.run();
    EXPECT_EQ(output.status.code, c.code) << output.stderr_bytes;
    EXPECT_EQ(output.stdout_bytes, c.stdout_bytes);
    EXPECT_EQ(output.stderr_bytes, c.stderr_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceCurrentProcess,
    ::testing::Values(
        Replacement{"PassesTheArgumentsWholeAndBothOutputs",
                    {PROCESS_TEST_CHILD, "write", "two \"words\"", "and\nlines\\"},
                    "",
                    0,
                    "two \"words\"",
                    "and\nlines\\"},
        Replacement{
            "ReadsTheCallersInput", {PROCESS_TEST_CHILD, "count-stdin"}, "12345", 0, "5", ""},
        Replacement{"SeesTheCallersEnvironment",
                    {PROCESS_TEST_CHILD, "env", "REPLACED_BY"},
                    "",
                    0,
                    "REPLACED_BY=the caller\n",
                    ""},
        Replacement{"EndsWithTheProgramsCode", {PROCESS_TEST_CHILD, "exit", "42"}, "", 42, "", ""},
        // A crash's status reaches the caller's parent as it is.
        Replacement{"EndsWithTheProgramsStatusCode",
                    {PROCESS_TEST_CHILD, "exit-code", "c0000005"},
                    "",
                    static_cast<int>(0xC0000005U),
                    "",
                    ""}),
    [](const ::testing::TestParamInfo<Replacement>& info) { return info.param.name; });

// A failure leaves the caller running, with the start's error (the message is the system's).
TEST(ReplaceCurrentProcessFailure, AProgramNotFoundThrowsWithTheStartsError) {
    for (const char* program : {"C:/nonexistent/program.exe", "no-such-program-anywhere"}) {
        const process::Output output = process::Command(PROCESS_REPLACING_CHILD).arg(program).run();
        EXPECT_EQ(output.status.code, 3) << program;
        EXPECT_EQ(output.stdout_bytes, "") << program;
        EXPECT_TRUE(output.stderr_bytes.starts_with("Os { code: 2, kind: NotFound, message: \""))
            << program << ": " << output.stderr_bytes;
    }
}

}  // namespace
