// The POSIX exit watches (a pidfd, or probes), and a forced end that takes the grandchild.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "foundation/environment_variable.hpp"
#include "platform_expectations.hpp"
#include "posix/spawn_process.hpp"
#include "posix/wait_for_child.hpp"
#include "process/child.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

using namespace std::chrono_literals;
using process::Child;
using process::ExitWatch;
using Clock = std::chrono::steady_clock;

// A test child started without a Child to own it, so that these waits are the only ones to
// reap it; its outputs are the test's own.
pid_t start_unowned(const char* mode, const char* argument) {
    const std::vector<std::string> argv{PROCESS_TEST_CHILD, mode, argument};
    return process::spawn_process({PROCESS_TEST_CHILD}, argv, foundation::environment_entries(),
                                  process::ChildStdin{}, 1, 2, true);
}

class WaitForChildUntil : public ::testing::TestWithParam<ExitWatch> {};

TEST_P(WaitForChildUntil, IsEmptyAtTheDeadlineWhileTheChildRuns) {
    const pid_t pid = start_unowned("sleep", "60000");
    const auto deadline = Clock::now() + 50ms;
    EXPECT_FALSE(process::wait_for_exit_until(pid, deadline, GetParam()));
    EXPECT_GE(Clock::now(), deadline);
    // Still unreaped, so it is ours to end.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_EQ(process::wait_for_child(pid, true)->signal, SIGKILL);
}

// The exit is seen and the child left to be reaped: its status is still there to take.
TEST_P(WaitForChildUntil, SeesAChildThatExitsBeforeTheDeadlineWithoutReapingIt) {
    const pid_t pid = start_unowned("sleep", "20");
    EXPECT_TRUE(process::wait_for_exit_until(pid, Clock::now() + far_deadline, GetParam()));
    auto status = process::wait_for_child(pid, false);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);
}

TEST_P(WaitForChildUntil, APassedDeadlineStillSeesAnExitedChild) {
    const pid_t pid = start_unowned("exit", "3");
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(process::wait_for_exit_until(pid, Clock::now() - 1s, GetParam()));
    auto status = process::wait_for_child(pid, false);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryExitWatch, WaitForChildUntil,
                         ::testing::Values(ExitWatch::pidfd_or_probes, ExitWatch::probes),
                         [](const auto& info) {
                             return info.param == ExitWatch::probes ? std::string("Probes")
                                                                    : std::string("Pidfd");
                         });

// The child leads a process group of its own: the forced end takes the grandchild that holds
// its stdout too, so the wait does not hang on it.
TEST(ChildDeadline, AForcedEndTakesTheDescendants) {
    Child child = test_child("keep-stdout-in-grandchild").spawn();
    process::TimedOutput result = child.wait_with_output_or_kill(200ms);
    const auto grandchild = static_cast<pid_t>(std::atol(result.output.stderr_bytes.c_str()));
    ASSERT_GT(grandchild, 0) << result.output.stderr_bytes;
    const auto far = Clock::now() + far_deadline;
    while (!process_has_ended(grandchild) && Clock::now() < far) {
        std::this_thread::sleep_for(10ms);
    }
    const bool ended = process_has_ended(grandchild);
    if (!ended) {
        ::kill(grandchild, SIGKILL);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.output.stdout_bytes, "x");
}

}  // namespace
