/*
 * Checks on real descriptors what make_pipe promises about its ends, and when an OwnedHandle
 * closes the descriptor it holds.
 */
#include "process/pipe.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

bool is_open(int fd) {
    // F_GETFD changes nothing and fails on a closed number; a number reused by a later open would
    // read as open again.
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(Pipe, BothEndsAreCloseOnExecAndAboveTheStandardStreams) {
    process::Pipe pipe = process::make_pipe();
    for (int fd : {pipe.read_end.get(), pipe.write_end.get()}) {
        EXPECT_GT(fd, 2);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "fd " << fd;
    }
}

TEST(OwnedHandle, ClosesOnReleaseAndMovesOwnership) {
    process::Pipe pipe = process::make_pipe();
    // Kept as a plain number, because the handle no longer has it after the move.
    int read_fd = pipe.read_end.get();
    foundation::OwnedHandle moved = std::move(pipe.read_end);
    EXPECT_FALSE(pipe.read_end.valid());
    EXPECT_TRUE(is_open(read_fd));

    foundation::OwnedHandle target = std::move(pipe.write_end);
    int write_fd = target.get();
    target = std::move(moved);  // closes what target held
    EXPECT_FALSE(is_open(write_fd));
    EXPECT_EQ(target.get(), read_fd);
    target.close();
    EXPECT_FALSE(is_open(read_fd));
}

}  // namespace
