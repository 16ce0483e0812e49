// What only POSIX children show: zombies, descriptors and their identities.
#include "process/child.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "process/command.hpp"
#include "test_child_command.hpp"

namespace {

using process::Child;
using process::StdinMode;

// Device and inode numbers identify the open file itself, so descriptors in two processes give the
// same text when they share one file. The tests compare this with what the describe-stdin child
// prints, so both must spell it alike.
std::string identity_of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return "closed";
    }
    return std::string(S_ISFIFO(info.st_mode) ? "fifo " : "other ") + std::to_string(info.st_dev) +
           ":" + std::to_string(info.st_ino);
}

TEST(PosixChild, KillAfterExitButBeforeReapIsNoError) {
    Child child = test_child("exit").arg("0").spawn();
    // Let it become a zombie without reaping it.
    siginfo_t info{};
    // WNOWAIT blocks until the exit but leaves the status in place, so the pid still names this
    // zombie for kill() and wait() can still take code 0.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT), 0);
    EXPECT_NO_THROW(child.kill());
    EXPECT_EQ(child.wait().code, 0);
}

// A child leads a session of its own, and so a process group, unless it stays in the caller's.
TEST(PosixChild, SessionAndGroupOfAChild) {
    struct Case {
        const char* name;
        bool in_caller_group;
    };
    for (const Case& c : {Case{"own", false}, Case{"caller's", true}}) {
        SCOPED_TRACE(c.name);
        // The long sleep keeps the child alive while its ids are asked for; the Child's destructor
        // ends it after each round.
        process::Command command = test_child("sleep").arg("60000");
        if (c.in_caller_group) {
            command.in_caller_group();
        }
        Child child = command.spawn();
        const auto pid = static_cast<pid_t>(child.pid());
        // A session leader's session id and group id both equal its own pid.
        EXPECT_EQ(::getsid(pid), c.in_caller_group ? ::getsid(0) : pid);
        EXPECT_EQ(::getpgid(pid), c.in_caller_group ? ::getpgrp() : pid);
    }
}

TEST(PosixChild, StdinModes) {
    Child inherited = test_child("describe-stdin").spawn(StdinMode::inherit);
    EXPECT_EQ(inherited.wait_with_output().stdout_bytes, identity_of(0));

    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    std::string null_identity = identity_of(null_fd);
    ::close(null_fd);
    Child nulled = test_child("describe-stdin").spawn(StdinMode::null);
    EXPECT_EQ(nulled.wait_with_output().stdout_bytes, null_identity);

    Child piped = test_child("describe-stdin").spawn(StdinMode::piped);
    // The new pipe's inode is not known beforehand, so only its kind is checked, and that it is
    // not the test's own stdin, which may be a pipe too.
    std::string piped_identity = piped.wait_with_output().stdout_bytes;
    EXPECT_EQ(piped_identity.rfind("fifo ", 0), 0u) << piped_identity;
    EXPECT_NE(piped_identity, identity_of(0));
}

}  // namespace
