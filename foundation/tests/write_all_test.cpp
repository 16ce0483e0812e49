/*
 * Checks write_all on real pipes and on a descriptor that is not open. Both pipe tests start a
 * reader thread, write one mebibyte, close the write end so that the reader sees end of file, and
 * join it before comparing. Until that join only the reader touches the received string.
 */
#include "foundation/write_all.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "foundation/file_descriptor.hpp"

namespace {

// More than a pipe holds, so the writer sees partial writes and blocks on a full pipe.
TEST(WriteAll, WritesEveryByteThroughAFullPipe) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    foundation::FileDescriptor read_end(ends[0]);
    foundation::FileDescriptor write_end(ends[1]);
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The pattern repeats every 251 bytes, which does not divide the 4096-byte reads, so a
        // lost or swapped chunk shows.
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(read_end.get(), buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
        }
    });
    EXPECT_TRUE(foundation::write_all(write_end.get(), bytes));
    // Without this close the read never returns 0 and the join below waits for ever.
    write_end.close();
    reader.join();
    EXPECT_EQ(received, bytes);
}

// A non-blocking descriptor that is full gives EAGAIN; the bytes still arrive whole.
TEST(WriteAll, WaitsOnAFullNonBlockingDescriptor) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    foundation::FileDescriptor read_end(ends[0]);
    foundation::FileDescriptor write_end(ends[1]);
    std::string bytes(1 << 20, 'x');
    bytes.back() = 'y';
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            ssize_t count = ::read(read_end.get(), buffer, sizeof buffer);
            if (count > 0) {
                received.append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EAGAIN) {
                return;
            } else {
                // O_NONBLOCK applies to both ends, so an empty pipe gives the reader EAGAIN too.
                std::this_thread::yield();
            }
        }
    });
    EXPECT_TRUE(foundation::write_all(write_end.get(), bytes));
    write_end.close();
    reader.join();
    EXPECT_EQ(received, bytes);
}

TEST(WriteAll, ReportsTheErrorInErrno) {
    // Cleared so that an EBADF left over from earlier cannot pass the check.
    errno = 0;
    EXPECT_FALSE(foundation::write_all(-1, "x"));
    EXPECT_EQ(errno, EBADF);
}

TEST(WriteAll, NothingToWriteIsNoError) {
    EXPECT_TRUE(foundation::write_all(-1, ""));
}

}  // namespace
