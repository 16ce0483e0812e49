#include "process/child.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "foundation/read_all.hpp"
#include "foundation/system_error.hpp"
#include "foundation/write_all.hpp"
#include "platform_expectations.hpp"
#include "process/command.hpp"
#include "process/pipe.hpp"
#include "test_child_command.hpp"

namespace {

using process::Child;
using process::StdinMode;

std::string read_to_end(foundation::NativeHandle fd) {
    std::string bytes;
    static_cast<void>(foundation::read_all(fd, bytes));
    return bytes;
}

TEST(Child, WaitWithOutputCollectsBothStreamsAndTheStatus) {
    Child child = test_child("write").arg("to stdout").arg("to stderr").spawn();
    process::Output output = child.wait_with_output();
    EXPECT_EQ(output.status.code, 0);
    EXPECT_EQ(output.stdout_bytes, "to stdout");
    EXPECT_EQ(output.stderr_bytes, "to stderr");
}

// Output written before the collect waits in the pipes.
TEST(Child, CollectAfterTheChildHasExited) {
    Child child = test_child("write").arg("early").arg("").spawn();
    while (!child.try_wait()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    process::Output output = child.wait_with_output();
    EXPECT_EQ(output.stdout_bytes, "early");
    EXPECT_EQ(output.status.code, 0);
}

TEST(Child, TryWaitIsEmptyWhileRunningAndKillEndsIt) {
    Child child = test_child("sleep").arg("60000").spawn();
    EXPECT_FALSE(child.try_wait().has_value());
    child.kill();
    process::ExitStatus status = child.wait();
    EXPECT_EQ(status.to_string(), forced_end_text);
    // The reaped status stays; killing again leaves a possibly reused pid alone.
    ASSERT_TRUE(child.try_wait().has_value());
    EXPECT_TRUE(ended_by_force(*child.try_wait()));
    EXPECT_NO_THROW(child.kill());
}

TEST(Child, TryWaitReportsTheExitCode) {
    Child child = test_child("exit").arg("5").spawn();
    std::optional<process::ExitStatus> status;
    // Bounded only so that a broken probe fails instead of hanging.
    for (int i = 0; i < 2000 && !status; ++i) {
        status = child.try_wait();
        if (!status) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 5);
    EXPECT_EQ(child.wait().code, 5);
}

TEST(Child, TakenStdoutIsReadByAnotherThread) {
    Child child = test_child("write").arg("line one\nline two\n").arg("diagnostic").spawn();
    std::optional<foundation::OwnedHandle> taken = child.take_stdout();
    ASSERT_TRUE(taken.has_value());
    EXPECT_FALSE(child.take_stdout().has_value());

    std::string transcript;
    std::thread reader([&] { transcript = read_to_end(taken->get()); });
    reader.join();
    process::Output output = child.wait_with_output();
    EXPECT_EQ(transcript, "line one\nline two\n");
    EXPECT_EQ(output.stdout_bytes, "");
    EXPECT_EQ(output.stderr_bytes, "diagnostic");
    EXPECT_EQ(output.status.code, 0);
}

TEST(Child, PipedStdinIsWrittenThroughTheTakenEnd) {
    Child child = test_child("echo-stdin").spawn(StdinMode::piped);
    std::optional<foundation::OwnedHandle> input = child.take_stdin();
    ASSERT_TRUE(input.has_value());
    ASSERT_TRUE(foundation::write_all(input->get(), "abc"));
    input->close();
    EXPECT_EQ(child.wait_with_output().stdout_bytes, "abc");
}

// A child still waiting for input must see its end when the collect begins.
TEST(Child, CollectClosesAnUntakenStdin) {
    Child child = test_child("count-stdin").spawn(StdinMode::piped);
    process::Output output = child.wait_with_output();
    EXPECT_EQ(output.stdout_bytes, "0");
    EXPECT_EQ(output.status.code, 0);
}

// The write end of a pipe whose reader is gone: no system reads from it.
foundation::OwnedHandle unreadable_pipe() {
    process::Pipe pipe = process::make_pipe();
    return std::move(pipe.write_end);
}

// The read end of a pipe whose writer is gone: it ends at once.
foundation::OwnedHandle ended_pipe() {
    process::Pipe pipe = process::make_pipe();
    return std::move(pipe.read_end);
}

// The error a read of it gives, as the system reports it.
int read_error_of_an_unreadable_pipe() {
    const foundation::OwnedHandle unreadable = unreadable_pipe();
    std::string bytes;
    const foundation::Result<void> read = foundation::read_all(unreadable.get(), bytes);
    EXPECT_FALSE(read);
    return read ? 0 : read.error().number();
}

// A read error on either pipe fails the collect instead of passing off empty bytes as output.
TEST(Child, CollectReportsAReadErrorOnEitherPipe) {
    const int expected = read_error_of_an_unreadable_pipe();
    for (const bool on_stdout : {true, false}) {
        Child real = test_child("exit").arg("0").spawn();
        Child collected(std::move(real), on_stdout ? unreadable_pipe() : ended_pipe(),
                        on_stdout ? ended_pipe() : unreadable_pipe());
        try {
            static_cast<void>(collected.wait_with_output());
            ADD_FAILURE() << "the collect should fail, stdout: " << on_stdout;
        } catch (const foundation::SystemError& error) {
            EXPECT_EQ(error.code(), expected) << "stdout: " << on_stdout;
        }
        EXPECT_EQ(collected.wait().code, 0);
    }
}

// The owner going away ends a child that still runs, and reaps it.
TEST(Child, ReleaseEndsARunningChildAndReapsIt) {
    process::ProcessId pid = 0;
    {
        Child child = test_child("sleep").arg("60000").spawn();
        pid = child.pid();
        EXPECT_GT(pid, 0);
        EXPECT_FALSE(process_is_gone(pid));
    }
    EXPECT_TRUE(process_is_gone(pid));

    // One that has exited by itself is only reaped.
    Child exited = test_child("exit").arg("0").spawn();
    const process::ProcessId exited_pid = exited.pid();
    Child replaced = test_child("sleep").arg("60000").spawn();
    const process::ProcessId replaced_pid = replaced.pid();
    replaced = std::move(exited);
    EXPECT_TRUE(process_is_gone(replaced_pid));
    EXPECT_EQ(replaced.pid(), exited_pid);
    EXPECT_EQ(replaced.wait().code, 0);
}

TEST(Child, MovedFromChildHoldsNoProcess) {
    Child original = test_child("sleep").arg("60000").spawn();
    Child moved = std::move(original);
    // The moved-from state is what this test is about.
    // NOLINTBEGIN(bugprone-use-after-move)
    EXPECT_EQ(original.pid(), 0);
    EXPECT_THROW(original.kill(), foundation::SystemError);  // never kill(-1, ...)
    EXPECT_THROW(original.try_wait(), foundation::SystemError);
    // NOLINTEND(bugprone-use-after-move)
    moved.kill();
    EXPECT_TRUE(ended_by_force(moved.wait()));
}

}  // namespace
