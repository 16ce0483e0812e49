#include "process/exit_status.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

struct CodeCase {
    std::uint32_t code;
    const char* text;
};

class WindowsExitStatus : public testing::TestWithParam<CodeCase> {};

// Each code as the child ended with it: in decimal, or in hex once the top bit is set.
TEST_P(WindowsExitStatus, ReadsAsTheChildsCode) {
    const CodeCase& c = GetParam();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(c.code));
    const process::Output output = test_child("exit-code").arg(hex).run();
    EXPECT_EQ(static_cast<std::uint32_t>(output.status.code_or_minus_one()), c.code);
    EXPECT_EQ(output.status.to_string(), c.text);
    EXPECT_EQ(output.status.success(), c.code == 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, WindowsExitStatus,
                         testing::Values(CodeCase{0, "exit code: 0"}, CodeCase{1, "exit code: 1"},
                                         CodeCase{101, "exit code: 101"},
                                         CodeCase{0x7FFFFFFF, "exit code: 2147483647"},
                                         CodeCase{0x80000000, "exit code: 0x80000000"},
                                         CodeCase{0xC000013A, "exit code: 0xc000013a"},
                                         CodeCase{0xFFFFFFFF, "exit code: 0xffffffff"}));

// A crash ends the child at once (its job lets no dialog wait), with the exception's code.
TEST(WindowsExitStatus, ACrashReadsAsItsExceptionCode) {
    const process::Output output = test_child("crash").run();
    EXPECT_EQ(output.status.to_string(), "exit code: 0xc0000005");
    EXPECT_EQ(output.status.code_or_minus_one(), static_cast<int>(0xC0000005));
    EXPECT_EQ(output.status.signal, 0);
}

}  // namespace
