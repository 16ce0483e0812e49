// Waits with a deadline, and ending a child that overruns it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "process/child.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"
#include "wait_for_child.hpp"

namespace {

using namespace std::chrono_literals;
using process::Child;
using process::ExitWatch;
using Clock = std::chrono::steady_clock;

class WaitForChildUntil : public ::testing::TestWithParam<ExitWatch> {};

TEST_P(WaitForChildUntil, IsEmptyAtTheDeadlineWhileTheChildRuns) {
    Child child = test_child("sleep").arg("60000").spawn();
    const auto deadline = Clock::now() + 50ms;
    EXPECT_FALSE(process::wait_for_child_until(child.pid(), deadline, GetParam()).has_value());
    EXPECT_GE(Clock::now(), deadline);
    // Still unreaped, so it is ours to end.
    EXPECT_EQ(child.kill_and_wait().signal, SIGKILL);
}

TEST_P(WaitForChildUntil, ReapsAChildThatExitsBeforeTheDeadline) {
    Child child = test_child("write-then-sleep").arg("").arg("").arg("20").spawn();
    auto status =
        process::wait_for_child_until(child.pid(), Clock::now() + far_deadline, GetParam());
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);
}

TEST_P(WaitForChildUntil, APassedDeadlineStillReapsAnExitedChild) {
    Child exited = test_child("exit").arg("3").spawn();
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(exited.pid()), &info, WEXITED | WNOWAIT), 0);
    auto status = process::wait_for_child_until(exited.pid(), Clock::now() - 1s, GetParam());
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryExitWatch, WaitForChildUntil,
                         ::testing::Values(ExitWatch::pidfd_or_probes, ExitWatch::probes),
                         [](const auto& info) {
                             return info.param == ExitWatch::probes ? std::string("Probes")
                                                                    : std::string("Pidfd");
                         });

// A child killed at the deadline stays reaped: every later wait answers with its status at once.
TEST(ChildDeadline, AnOverrunningChildIsKilledAndStaysReaped) {
    Child child = test_child("sleep").arg("60000").spawn();
    process::TimedOutput ended = child.wait_with_output_or_kill(20ms);
    EXPECT_TRUE(ended.timed_out);
    EXPECT_EQ(ended.output.status.to_string(), "signal: 9 (SIGKILL)");
    ASSERT_TRUE(child.try_wait().has_value());
    EXPECT_EQ(child.try_wait()->signal, SIGKILL);
    EXPECT_EQ(child.wait().signal, SIGKILL);
    EXPECT_EQ(child.kill_and_wait().signal, SIGKILL);
}

TEST(ChildDeadline, AQuickExitIsNoOverrun) {
    Child quick = test_child("exit").arg("4").spawn();
    process::TimedOutput exited = quick.wait_with_output_or_kill(far_deadline);
    EXPECT_FALSE(exited.timed_out);
    EXPECT_EQ(exited.output.status.code, 4);
}

// A child blocked on its stdin must see its end, or every timed wait would overrun.
TEST(ChildDeadline, ATimedWaitClosesAPipedStdin) {
    Child child = test_child("count-stdin").spawn(process::StdinMode::piped);
    process::TimedOutput exited = child.wait_with_output_or_kill(far_deadline);
    EXPECT_FALSE(exited.timed_out);
    EXPECT_EQ(exited.output.status.code, 0);
}

TEST(ChildDeadline, OutputOfAChildThatEndsInTime) {
    Child child = test_child("write").arg("out").arg("err").spawn();
    process::TimedOutput result = child.wait_with_output_or_kill(far_deadline);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.output.status.code, 0);
    EXPECT_EQ(result.output.stdout_bytes, "out");
    EXPECT_EQ(result.output.stderr_bytes, "err");
}

// The bytes written before the deadline survive the kill.
TEST(ChildDeadline, OutputOfAnOverrunningChildIsWhatItWroteBeforeTheKill) {
    Child child =
        test_child("write-then-sleep").arg("partial").arg("diagnostic").arg("60000").spawn();
    process::TimedOutput result = child.wait_with_output_or_kill(100ms);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.output.status.signal, SIGKILL);
    EXPECT_EQ(result.output.stdout_bytes, "partial");
    EXPECT_EQ(result.output.stderr_bytes, "diagnostic");
}

// Closed outputs do not mean an exit: the wait for the exit keeps the same deadline.
TEST(ChildDeadline, AChildThatClosedItsOutputsStillOverruns) {
    Child child = test_child("sleep").arg("60000").spawn();
    child.take_stdout();
    child.take_stderr();
    process::TimedOutput result = child.wait_with_output_or_kill(20ms);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.output.status.signal, SIGKILL);
}

// A descendant that inherited the pipe keeps it open after the kill; the wait must not hang
// on it.
TEST(ChildDeadline, ADescendantHoldingThePipeDoesNotHoldTheWait) {
    Child child = test_child("keep-stdout-in-grandchild").spawn();
    process::TimedOutput result = child.wait_with_output_or_kill(200ms);
    const auto grandchild = static_cast<pid_t>(std::atol(result.output.stderr_bytes.c_str()));
    if (grandchild > 0) {
        ::kill(grandchild, SIGKILL);
    }
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.output.stdout_bytes, "x");
    EXPECT_GT(grandchild, 0) << result.output.stderr_bytes;
}

}  // namespace
