// Reading a child's outputs while it runs, and feeding its stdin meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform_expectations.hpp"
#include "process/child.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

using namespace std::chrono_literals;
using process::Child;
using process::Output;
using process::StdinMode;
using Clock = std::chrono::steady_clock;

// More than the pipes hold either way, so feeding and reading must take turns.
std::string large_input() {
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    return bytes;
}

// The ways of ending a child that hand over what it wrote.
struct Collect {
    const char* name;
    std::function<Output(Child&)> collect;
};

const Collect collects[] = {
    {"WaitWithOutput", [](Child& child) { return child.wait_with_output(); }},
    {"WaitWithOutputOrKill",
     [](Child& child) {
         process::TimedOutput timed = child.wait_with_output_or_kill(far_deadline);
         EXPECT_FALSE(timed.timed_out);
         return timed.output;
     }},
    {"ReadOutputUntilThenWait",
     [](Child& child) {
         EXPECT_TRUE(child.read_output_until(Clock::now() + far_deadline));
         Output output{child.wait(), child.stdout_so_far(), child.stderr_so_far()};
         return output;
     }},
};

class ChildReading : public ::testing::TestWithParam<Collect> {};

TEST_P(ChildReading, FeedsStdinWhileReadingBothOutputs) {
    const std::string input = large_input();
    Child child = test_child("echo-stdin").stdin_bytes(input).spawn(StdinMode::piped);
    Output output = GetParam().collect(child);
    EXPECT_EQ(output.status.code, 0);
    EXPECT_EQ(output.stdout_bytes.size(), input.size());
    EXPECT_TRUE(output.stdout_bytes == input);
    EXPECT_EQ(output.stderr_bytes, "echoed\n");
}

// The test process keeps the default SIGPIPE handling here: a feed into a pipe without reader
// that raised it would end the whole test run.
TEST_P(ChildReading, AChildThatDoesNotReadItsStdinJustEndsTheFeed) {
    Child child = test_child("exit").arg("6").stdin_bytes(large_input()).spawn(StdinMode::piped);
    EXPECT_EQ(GetParam().collect(child).status.code, 6);
}

TEST_P(ChildReading, EmptyInputGivesEndOfFileAtOnce) {
    Child child = test_child("count-stdin").stdin_bytes("").spawn(StdinMode::piped);
    EXPECT_EQ(GetParam().collect(child).stdout_bytes, "0");
}

// What was read before the collect is handed over with the rest, also by a moved child.
TEST_P(ChildReading, BytesReadEarlierAreHandedOver) {
    Child child = test_child("write-then-sleep").arg("early").arg("diagnostic").arg("20").spawn();
    ASSERT_TRUE(child.read_until_stderr_contains("diagnostic", Clock::now() + far_deadline));
    Child moved = std::move(child);
    EXPECT_EQ(moved.stderr_so_far(), "diagnostic");
    Output output = GetParam().collect(moved);
    EXPECT_EQ(output.stdout_bytes, "early");
    EXPECT_EQ(output.stderr_bytes, "diagnostic");
    EXPECT_EQ(output.status.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Collects, ChildReading, ::testing::ValuesIn(collects),
                         [](const ::testing::TestParamInfo<Collect>& info) {
                             return std::string(info.param.name);
                         });

struct StderrSearch {
    const char* name;
    const char* stdout_bytes;
    const char* stderr_bytes;
    const char* sleep_ms;  // after writing
    const char* text;
    std::chrono::milliseconds timeout;
    bool found;
};

class ReadUntilStderrContains : public ::testing::TestWithParam<StderrSearch> {};

TEST_P(ReadUntilStderrContains, StopsAtTheTextTheEndOrTheDeadline) {
    const StderrSearch& c = GetParam();
    Child child = test_child("write-then-sleep")
                      .arg(c.stdout_bytes)
                      .arg(c.stderr_bytes)
                      .arg(c.sleep_ms)
                      .spawn();
    const auto started = Clock::now();
    EXPECT_EQ(child.read_until_stderr_contains(c.text, started + c.timeout), c.found);
    const auto took = Clock::now() - started;
    EXPECT_EQ(child.stderr_so_far(), c.stderr_bytes);
    if (c.found || c.timeout == far_deadline) {
        EXPECT_LT(took, 20s) << "waited for the deadline";
    } else {
        EXPECT_GE(took, c.timeout);
    }
    child.kill_and_wait();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadUntilStderrContains,
    ::testing::Values(
        // Found while the child runs on, so no end of output is waited for.
        StderrSearch{"FoundWhileRunning", "out", "READY:x\n", "60000", "READY:x", far_deadline,
                     true},
        StderrSearch{"OutputsEndWithoutIt", "", "other\n", "0", "READY", far_deadline, false},
        // Text on stdout does not count.
        StderrSearch{"OnlyOnStdout", "READY", "", "0", "READY", far_deadline, false},
        StderrSearch{"DeadlinePasses", "", "", "60000", "READY", 50ms, false}),
    [](const ::testing::TestParamInfo<StderrSearch>& info) { return info.param.name; });

TEST(ChildReadingStdout, TakenWhileReadingClosesTheChildsStdout) {
    Child child = test_child("flood").arg(std::to_string(16 << 20)).spawn();
    child.read_output_until(Clock::now());
    std::optional<foundation::OwnedHandle> taken = child.take_stdout();
    ASSERT_TRUE(taken.has_value());
    EXPECT_FALSE(child.take_stdout().has_value());
    taken.reset();
    // stderr is still read, so the child gets on to its next stdout write, which finds no reader.
    process::TimedOutput ended = child.wait_with_output_or_kill(far_deadline);
    EXPECT_FALSE(ended.timed_out);
    EXPECT_TRUE(ended_by_broken_pipe(ended.output.status)) << ended.output.status.to_string();
}

}  // namespace
