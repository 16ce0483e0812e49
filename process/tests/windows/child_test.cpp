// What only Windows children show: standard input's kinds, a job that takes the descendants
// along, and an exit before a kill.
#include "process/child.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform_expectations.hpp"
#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

using namespace std::chrono_literals;
using process::Child;
using process::StdinMode;

TEST(WindowsChild, StdinModes) {
    const HANDLE own = GetStdHandle(STD_INPUT_HANDLE);
    std::string own_type = "closed";
    if (own != nullptr && own != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(own);
        own_type = type == FILE_TYPE_CHAR   ? "char"
                   : type == FILE_TYPE_PIPE ? "pipe"
                   : type == FILE_TYPE_DISK ? "disk"
                                            : "other";
    }
    EXPECT_EQ(
        test_child("describe-stdin").spawn(StdinMode::inherit).wait_with_output().stdout_bytes,
        own_type);
    EXPECT_EQ(test_child("describe-stdin").spawn(StdinMode::null).wait_with_output().stdout_bytes,
              "char");  // NUL
    EXPECT_EQ(test_child("describe-stdin").spawn(StdinMode::piped).wait_with_output().stdout_bytes,
              "pipe");
}

// An exited child cannot be ended again, which is no error; it keeps the code it had.
TEST(WindowsChild, KillAfterExitIsNoError) {
    Child child = test_child("exit").arg("0").spawn();
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child.pid()));
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
    CloseHandle(process);
    EXPECT_NO_THROW(child.kill());
    EXPECT_EQ(child.wait().code, 0);
}

process::ProcessId grandchild_of(const std::string& stderr_bytes) {
    return std::atoll(stderr_bytes.c_str());
}

// The job ends what the child started too: a grandchild holding the child's stdout does not
// hold the wait, and does not outlive the forced end.
TEST(WindowsChild, AForcedEndTakesTheDescendants) {
    Child child = test_child("keep-stdout-in-grandchild").spawn();
    ASSERT_TRUE(
        child.read_until_stderr_contains("\n", std::chrono::steady_clock::now() + far_deadline));
    const process::ProcessId grandchild = grandchild_of(child.stderr_so_far());
    ASSERT_GT(grandchild, 0) << child.stderr_so_far();
    EXPECT_FALSE(process_is_gone(grandchild));
    process::TimedOutput result = child.wait_with_output_or_kill(100ms);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.output.stdout_bytes, "x");
    EXPECT_TRUE(ended_by_force(result.output.status));
    EXPECT_TRUE(process_is_gone(grandchild));
}

// Released, the child is ended with what it started, even one that has itself exited.
TEST(WindowsChild, ReleaseEndsTheDescendantsToo) {
    process::ProcessId grandchild = 0;
    {
        Child child = test_child("keep-stdout-in-grandchild").spawn();
        ASSERT_TRUE(child.read_until_stderr_contains(
            "\n", std::chrono::steady_clock::now() + far_deadline));
        grandchild = grandchild_of(child.stderr_so_far());
        ASSERT_GT(grandchild, 0);
    }
    EXPECT_TRUE(process_is_gone(grandchild));
}

}  // namespace
