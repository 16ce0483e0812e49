/*
 * Feeds hand-built wait statuses to exit_status_from_wait_status, so no child has to run, and
 * compares the code, text and success of each result.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "posix/signal_state.hpp"
#include "posix/wait_status.hpp"

namespace {

struct WaitStatusCase {
    int wait_status;  // as waitpid reports it on Linux
    // -1 for a death by signal, which leaves no exit code.
    int code_or_minus_one;
    std::string text;
};

class ExitStatusTest : public testing::TestWithParam<WaitStatusCase> {};

TEST_P(ExitStatusTest, DecodesAndDescribesTheWaitStatus) {
    const WaitStatusCase& c = GetParam();
    process::ExitStatus status = process::exit_status_from_wait_status(c.wait_status);
    EXPECT_EQ(status.code_or_minus_one(), c.code_or_minus_one);
    EXPECT_EQ(status.to_string(), c.text);
    EXPECT_EQ(status.success(), c.code_or_minus_one == 0);
}

// An exit code sits in bits 8 to 15, so 0xFF00 reads as 255; a fatal signal sits in the low seven
// bits, with 0x80 added for a core dump.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatusTest,
    testing::Values(WaitStatusCase{0x0000, 0, "exit status: 0"},
                    WaitStatusCase{0x0100, 1, "exit status: 1"},
                    WaitStatusCase{0xFF00, 255, "exit status: 255"},
                    WaitStatusCase{SIGKILL, -1, signal_text(SIGKILL, "SIGKILL")},
                    WaitStatusCase{0x80 | SIGABRT, -1,
                                   signal_text(SIGABRT, "SIGABRT") + " (core dumped)"},
                    WaitStatusCase{40, -1, "signal: 40"}));

}  // namespace
