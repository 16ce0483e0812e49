// The read and write loops, each against the other through a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "foundation/owned_handle.hpp"
#include "foundation/read_all.hpp"
#include "foundation/temp_dir.hpp"
#include "foundation/write_all.hpp"

namespace {

// A pipe made as a named FIFO, since pipes for children are the process layer's, above this one.
struct Fifo {
    foundation::TempDir dir = foundation::TempDir::create();
    foundation::OwnedHandle read_end;
    foundation::OwnedHandle write_end;
};

// Both ends get `status_flags` (0 or O_NONBLOCK).
void open_fifo(Fifo& fifo, int status_flags) {
    const std::string path = (fifo.dir.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opened non-blocking so the open does not wait for a writer.
    fifo.read_end =
        foundation::OwnedHandle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(fifo.read_end.valid());
    ASSERT_EQ(::fcntl(fifo.read_end.get(), F_SETFL, status_flags), 0);
    fifo.write_end =
        foundation::OwnedHandle(::open(path.c_str(), O_WRONLY | O_CLOEXEC | status_flags));
    ASSERT_TRUE(fifo.write_end.valid());
}

// More than a pipe holds, so the writer sees partial writes and blocks on a full pipe.
TEST(WriteAll, WritesEveryByteThroughAFullPipe) {
    Fifo fifo;
    ASSERT_NO_FATAL_FAILURE(open_fifo(fifo, 0));
    foundation::OwnedHandle& read_end = fifo.read_end;
    foundation::OwnedHandle& write_end = fifo.write_end;
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    std::string received;
    bool read_ok = false;
    std::thread reader(
        [&] { read_ok = foundation::read_all(read_end.get(), received).has_value(); });
    std::size_t written = 0;
    EXPECT_TRUE(foundation::write_all(write_end.get(), bytes, written));
    EXPECT_EQ(written, bytes.size());
    write_end.close();
    reader.join();
    EXPECT_TRUE(read_ok);
    EXPECT_EQ(received, bytes);
}

// A reader that leaves half way: the count says how much went out before EPIPE, so a caller can
// tell a reader that got nothing from one that got a part.
TEST(WriteAll, CountsWhatWentOutBeforeTheReaderLeft) {
    struct sigaction ignore {};
    struct sigaction saved {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &saved), 0);
    Fifo fifo;
    ASSERT_NO_FATAL_FAILURE(open_fifo(fifo, 0));
    constexpr std::size_t taken_bytes = 100000;
    std::size_t received = 0;
    std::thread reader([&] {
        char buffer[4096];
        while (received < taken_bytes) {
            ssize_t count = ::read(fifo.read_end.get(), buffer,
                                   std::min(sizeof buffer, taken_bytes - received));
            if (count <= 0) {
                break;
            }
            received += static_cast<std::size_t>(count);
        }
        fifo.read_end.close();
    });
    const std::string bytes(std::size_t{4} << 20, 'z');
    std::size_t written = 0;
    const foundation::Result<void> whole =
        foundation::write_all(fifo.write_end.get(), bytes, written);
    reader.join();
    ::sigaction(SIGPIPE, &saved, nullptr);
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error(), foundation::ErrorCode(EPIPE));
    EXPECT_GE(written, taken_bytes);
    EXPECT_LT(written, bytes.size());
}

// A non-blocking descriptor that is full gives EAGAIN; the bytes still arrive whole.
TEST(WriteAll, WaitsOnAFullNonBlockingDescriptor) {
    Fifo fifo;
    ASSERT_NO_FATAL_FAILURE(open_fifo(fifo, O_NONBLOCK));
    foundation::OwnedHandle& read_end = fifo.read_end;
    foundation::OwnedHandle& write_end = fifo.write_end;
    std::string bytes(1 << 20, 'x');
    bytes.back() = 'y';
    std::string received;
    bool read_ok = false;
    // The reader, non-blocking too, finds the pipe empty as often as the writer finds it full.
    std::thread reader(
        [&] { read_ok = foundation::read_all(read_end.get(), received).has_value(); });
    EXPECT_TRUE(foundation::write_all(write_end.get(), bytes));
    write_end.close();
    reader.join();
    EXPECT_TRUE(read_ok);
    EXPECT_EQ(received, bytes);
}

// Bytes come in pieces with pauses between them; the reader waits for each and appends it to
// what the caller already had.
TEST(ReadAll, TakesEveryPieceUntilTheEnd) {
    Fifo fifo;
    ASSERT_NO_FATAL_FAILURE(open_fifo(fifo, 0));
    std::thread writer([&fifo] {
        for (const char* piece : {"one ", "two ", "three"}) {
            static_cast<void>(foundation::write_all(fifo.write_end.get(), piece));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        fifo.write_end.close();
    });
    std::string bytes = "kept: ";
    EXPECT_TRUE(foundation::read_all(fifo.read_end.get(), bytes));
    writer.join();
    EXPECT_EQ(bytes, "kept: one two three");
}

TEST(ReadAll, GivesTheErrorAndKeepsTheBytes) {
    std::string bytes = "before";
    const foundation::Result<void> read = foundation::read_all(-1, bytes);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), foundation::ErrorCode(EBADF));
    EXPECT_EQ(bytes, "before");
}

// The cap counts the bytes this read takes, not those the caller already had; an input of
// exactly the cap is whole, one byte more is too large.
TEST(ReadAll, StopsWithEfbigPastTheCap) {
    foundation::TempDir dir = foundation::TempDir::create();
    const std::string path = (dir.path() / "file").string();
    const std::string content(100000, 'c');
    {
        foundation::OwnedHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(foundation::write_all(fd.get(), content));
    }
    struct Case {
        std::size_t cap;
        bool whole;
    };
    for (const Case& c : {Case{content.size(), true}, Case{content.size() - 1, false},
                          Case{0, false}, Case{content.size() * 2, true}}) {
        foundation::OwnedHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        std::string bytes = "had ";
        const foundation::Result<void> read = foundation::read_all(fd.get(), bytes, c.cap);
        EXPECT_EQ(read.has_value(), c.whole) << "cap " << c.cap;
        if (c.whole) {
            EXPECT_EQ(bytes, "had " + content);
        } else if (!read) {
            EXPECT_EQ(read.error(), foundation::ErrorCode(EFBIG)) << "cap " << c.cap;
            EXPECT_LE(bytes.size(), 4 + c.cap);
        }
    }
}

// The pieces of a slow writer fill the buffer; only the end of the input gives fewer bytes.
TEST(ReadUpTo, FillsTheBufferAcrossPiecesAndIsShortOnlyAtTheEnd) {
    Fifo fifo;
    ASSERT_NO_FATAL_FAILURE(open_fifo(fifo, O_NONBLOCK));
    std::thread writer([&fifo] {
        for (const char* piece : {"one ", "two ", "three"}) {
            static_cast<void>(foundation::write_all(fifo.write_end.get(), piece));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        fifo.write_end.close();
    });
    char buffer[8] = {};
    const auto read = [&](foundation::NativeHandle fd) {
        return foundation::read_up_to(fd, buffer, sizeof buffer);
    };
    EXPECT_EQ(read(fifo.read_end.get()).value(), 8U);
    EXPECT_EQ(std::string(buffer, 8), "one two ");
    EXPECT_EQ(read(fifo.read_end.get()).value(), 5U);
    EXPECT_EQ(std::string(buffer, 5), "three");
    EXPECT_EQ(read(fifo.read_end.get()).value(), 0U);
    writer.join();
    const foundation::Result<std::size_t> failed = read(-1);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), foundation::ErrorCode(EBADF));
}

TEST(ReadExactlyAt, ReadsTheRangeAndCallsAFileThatEndsBeforeItUnreadable) {
    foundation::TempDir dir = foundation::TempDir::create();
    const std::string path = (dir.path() / "file").string();
    foundation::OwnedHandle fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd.valid());
    ASSERT_TRUE(foundation::write_all(fd.get(), "0123456789"));
    char buffer[8] = {};
    EXPECT_TRUE(foundation::read_exactly_at(fd.get(), buffer, 4, 3));
    EXPECT_EQ(std::string(buffer, 4), "3456");
    const foundation::Result<void> short_read = foundation::read_exactly_at(fd.get(), buffer, 8, 5);
    ASSERT_FALSE(short_read);
    EXPECT_EQ(short_read.error(), foundation::ErrorCode(EIO));
    EXPECT_TRUE(foundation::read_exactly_at(fd.get(), buffer, 0, 10));
}

TEST(WriteAll, GivesTheError) {
    const foundation::Result<void> written = foundation::write_all(-1, "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), foundation::ErrorCode(EBADF));
}

TEST(WriteAll, NothingToWriteIsNoError) {
    EXPECT_TRUE(foundation::write_all(-1, ""));
}

}  // namespace
