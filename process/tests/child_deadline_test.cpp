// Waits with a deadline, and ending a child that overruns it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "foundation/owned_handle.hpp"
#include "platform_expectations.hpp"
#include "process/child.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

using namespace std::chrono_literals;
using process::Child;
using Clock = std::chrono::steady_clock;

// The pid of the grandchild that the test child's keep-stdout-in-grandchild reports on stderr;
// 0 when none is reported by the deadline.
process::ProcessId grandchild_of(Child& child, Clock::time_point deadline) {
    child.read_until_stderr_contains("\n", deadline);
    return std::atoll(child.stderr_so_far().c_str());
}

// Exit probes until the child has exited or the deadline has passed.
std::optional<process::ExitStatus> probe_until_exited(Child& child, Clock::time_point deadline) {
    std::optional<process::ExitStatus> status;
    while (!(status = child.try_wait()) && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    return status;
}

// Whether the process has ended by the deadline.
bool ends_by(process::ProcessId pid, Clock::time_point deadline) {
    while (!process_has_ended(pid) && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    return process_has_ended(pid);
}

// A child killed at the deadline stays reaped: every later wait answers with its status at once.
TEST(ChildDeadline, AnOverrunningChildIsKilledAndStaysReaped) {
    Child child = test_child("sleep").arg("60000").spawn();
    process::TimedOutput ended = child.wait_with_output_or_kill(20ms);
    EXPECT_TRUE(ended.timed_out);
    EXPECT_EQ(ended.output.status.to_string(), forced_end_text);
    ASSERT_TRUE(child.try_wait().has_value());
    EXPECT_TRUE(ended_by_force(*child.try_wait()));
    EXPECT_TRUE(ended_by_force(child.wait()));
    EXPECT_TRUE(ended_by_force(child.kill_and_wait()));
}

TEST(ChildDeadline, AQuickExitIsNoOverrun) {
    Child quick = test_child("exit").arg("4").spawn();
    process::TimedOutput exited = quick.wait_with_output_or_kill(far_deadline);
    EXPECT_FALSE(exited.timed_out);
    EXPECT_EQ(exited.output.status.code, 4);
    EXPECT_FALSE(quick.ended_at_time_limit());
}

// A time limit ends the child while its owner does not wait, and what it started with it: the
// grandchild that holds its stdout goes too, so the outputs end. The limit leaves the child time
// to start its grandchild even under Wine, where each start costs tens of milliseconds.
TEST(ChildTimeLimit, EndsTheChildAndWhatItStartedWhateverItsOwnerDoes) {
    Child child = test_child("keep-stdout-in-grandchild").time_limit(1500ms).spawn();
    const auto far = Clock::now() + far_deadline;
    const process::ProcessId grandchild = grandchild_of(child, far);
    ASSERT_GT(grandchild, 0) << child.stderr_so_far();
    const std::optional<process::ExitStatus> status = probe_until_exited(child, far);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(ended_by_force(*status));
    EXPECT_TRUE(child.ended_at_time_limit());
    EXPECT_TRUE(ends_by(grandchild, far));
    EXPECT_EQ(child.wait_with_output().stdout_bytes, "x");
}

// A child that exits at once, its exit seen by a probe, leaves a grandchild holding its stdout:
// that one is still going, so the time limit ends it as it would have ended the child, and the
// collect returns with the limit instead of waiting on the grandchild.
TEST(ChildTimeLimit, EndsWhatAnExitedChildLeftHoldingItsOutputs) {
    Child child =
        test_child("keep-stdout-in-grandchild").arg("then-exit").time_limit(1500ms).spawn();
    const auto far = Clock::now() + far_deadline;
    const process::ProcessId grandchild = grandchild_of(child, far);
    ASSERT_GT(grandchild, 0) << child.stderr_so_far();
    const std::optional<process::ExitStatus> status = probe_until_exited(child, far);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);

    const process::Output output = child.wait_with_output();
    EXPECT_TRUE(child.ended_at_time_limit());
    EXPECT_EQ(output.stdout_bytes, "x");
    EXPECT_EQ(output.status.code, 0);  // the child's own exit, seen before the limit
    // Its output has ended: the grandchild is gone, or going, not asleep for half a minute.
    EXPECT_TRUE(ends_by(grandchild, Clock::now() + 5s));
}

// A child that exited leaving nothing behind is not counted as ended at its limit, however long
// its owner keeps it after.
TEST(ChildTimeLimit, AnExitedChildThatLeftNothingIsLeftAlone) {
    constexpr auto limit = 1000ms;
    const auto started = Clock::now();
    Child child = test_child("exit").arg("0").time_limit(limit).spawn();
    ASSERT_EQ(child.wait().code, 0);
    std::this_thread::sleep_until(started + limit + 500ms);
    EXPECT_FALSE(child.ended_at_time_limit());
}

TEST(ChildTimeLimit, ARunThatEndsInTimeIsLeftAlone) {
    Child child = test_child("write").arg("out").arg("err").time_limit(far_deadline).spawn();
    const process::Output output = child.wait_with_output();
    EXPECT_FALSE(child.ended_at_time_limit());
    EXPECT_EQ(output.status.code, 0);
    EXPECT_EQ(output.stdout_bytes, "out");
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

// The bytes written before the deadline survive the kill, those read before the wait (stderr
// here) and those still in the pipe (stdout, written first, perhaps not read yet).
TEST(ChildDeadline, OutputOfAnOverrunningChildIsWhatItWroteBeforeTheKill) {
    Child child =
        test_child("write-then-sleep").arg("partial").arg("diagnostic").arg("60000").spawn();
    ASSERT_TRUE(child.read_until_stderr_contains("diagnostic",
                                                 std::chrono::steady_clock::now() + far_deadline));
    process::TimedOutput result = child.wait_with_output_or_kill(20ms);
    EXPECT_TRUE(result.timed_out);
    EXPECT_TRUE(ended_by_force(result.output.status));
    EXPECT_EQ(result.output.stdout_bytes, "partial");
    EXPECT_EQ(result.output.stderr_bytes, "diagnostic");
}

// A child kept in its caller's group, as the fake skrim keeps the real one it runs, goes when the
// caller's group is ended: the starter is ended by force, and the child it started goes with it
// though the starter never ended it itself.
TEST(CallerGroup, AChildInItsCallersGroupIsEndedWithTheCaller) {
    Child starter = process::Command(PROCESS_STARTING_CHILD).arg("caller-group").spawn();
    const auto far = Clock::now() + far_deadline;
    const process::ProcessId started = grandchild_of(starter, far);
    ASSERT_GT(started, 0) << starter.stderr_so_far();
    const foundation::OwnedHandle held = hold_process_id(started);
    starter.kill();
    EXPECT_TRUE(ended_by_force(starter.wait()));
    EXPECT_TRUE(ends_by(started, far));
}

// Its time limit ends such a child alone: the caller's group is left as it is, or this test
// would end with it.
TEST(CallerGroup, ATimeLimitEndsTheChildAlone) {
    Child child = test_child("sleep").arg("60000").in_caller_group().time_limit(200ms).spawn();
    const process::Output output = child.wait_with_output();
    EXPECT_TRUE(ended_by_force(output.status));
    EXPECT_TRUE(child.ended_at_time_limit());
}

// Closed outputs do not mean an exit: the wait for the exit keeps the same deadline.
TEST(ChildDeadline, AChildThatClosedItsOutputsStillOverruns) {
    Child child = test_child("sleep").arg("60000").spawn();
    child.take_stdout();
    child.take_stderr();
    process::TimedOutput result = child.wait_with_output_or_kill(20ms);
    EXPECT_TRUE(result.timed_out);
    EXPECT_TRUE(ended_by_force(result.output.status));
}

}  // namespace
