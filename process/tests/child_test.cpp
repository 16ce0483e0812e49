#include "process/child.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "foundation/read_all.hpp"
#include "foundation/system_error.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

using process::Child;
using process::StdinMode;

std::string read_to_end(int fd) {
    std::string bytes;
    static_cast<void>(foundation::read_all(fd, bytes));
    return bytes;
}

std::string identity_of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return "closed";
    }
    return std::string(S_ISFIFO(info.st_mode) ? "fifo " : "other ") + std::to_string(info.st_dev) +
           ":" + std::to_string(info.st_ino);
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
    EXPECT_EQ(status.to_string(), "signal: 9 (SIGKILL)");
    // The reaped status stays; killing again leaves a possibly reused pid alone.
    ASSERT_TRUE(child.try_wait().has_value());
    EXPECT_EQ(child.try_wait()->signal, SIGKILL);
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

TEST(Child, KillAfterExitButBeforeReapIsNoError) {
    Child child = test_child("exit").arg("0").spawn();
    // Let it become a zombie without reaping it.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT), 0);
    EXPECT_NO_THROW(child.kill());
    EXPECT_EQ(child.wait().code, 0);
}

TEST(Child, TakenStdoutIsReadByAnotherThread) {
    Child child = test_child("write").arg("line one\nline two\n").arg("diagnostic").spawn();
    std::optional<foundation::FileDescriptor> taken = child.take_stdout();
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

TEST(Child, StdinModes) {
    Child inherited = test_child("describe-stdin").spawn(StdinMode::inherit);
    EXPECT_EQ(inherited.wait_with_output().stdout_bytes, identity_of(0));

    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    std::string null_identity = identity_of(null_fd);
    ::close(null_fd);
    Child nulled = test_child("describe-stdin").spawn(StdinMode::null);
    EXPECT_EQ(nulled.wait_with_output().stdout_bytes, null_identity);

    Child piped = test_child("describe-stdin").spawn(StdinMode::piped);
    std::string piped_identity = piped.wait_with_output().stdout_bytes;
    EXPECT_EQ(piped_identity.rfind("fifo ", 0), 0u) << piped_identity;
    EXPECT_NE(piped_identity, identity_of(0));
}

TEST(Child, PipedStdinIsWrittenThroughTheTakenEnd) {
    Child child = test_child("echo-stdin").spawn(StdinMode::piped);
    std::optional<foundation::FileDescriptor> input = child.take_stdin();
    ASSERT_TRUE(input.has_value());
    ASSERT_EQ(::write(input->get(), "abc", 3), 3);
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

foundation::FileDescriptor unreadable_descriptor() {
    // A directory: poll calls it readable, and every read fails with EISDIR.
    return foundation::FileDescriptor(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A read error on either pipe fails the collect instead of passing off empty bytes as output.
TEST(Child, CollectReportsAReadErrorOnEitherPipe) {
    for (const bool on_stdout : {true, false}) {
        Child real = test_child("write").arg("out").arg("err").spawn();
        std::optional<foundation::FileDescriptor> good =
            on_stdout ? real.take_stderr() : real.take_stdout();
        ASSERT_TRUE(good.has_value());
        Child collected(real.pid(), {}, on_stdout ? unreadable_descriptor() : std::move(*good),
                        on_stdout ? std::move(*good) : unreadable_descriptor());
        try {
            static_cast<void>(collected.wait_with_output());
            ADD_FAILURE() << "the collect should fail, stdout: " << on_stdout;
        } catch (const foundation::SystemError& error) {
            EXPECT_EQ(error.code(), EISDIR) << "stdout: " << on_stdout;
        }
        EXPECT_EQ(real.wait().code, 0);
    }
}

TEST(Child, ReleaseNeitherKillsNorReaps) {
    pid_t pid = 0;
    {
        Child child = test_child("sleep").arg("200").spawn();
        pid = child.pid();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Child, MovedFromChildHoldsNoProcess) {
    Child original = test_child("sleep").arg("60000").spawn();
    Child moved = std::move(original);
    // The moved-from state is what this test is about.
    // NOLINTBEGIN(bugprone-use-after-move)
    EXPECT_THROW(original.kill(), foundation::SystemError);  // never kill(-1, ...)
    EXPECT_THROW(original.try_wait(), foundation::SystemError);
    // NOLINTEND(bugprone-use-after-move)
    moved.kill();
    EXPECT_EQ(moved.wait().signal, SIGKILL);
}

}  // namespace
