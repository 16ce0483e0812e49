// The process that frees the trash keeps nothing of its caller's but what it is given, however
// the caller's descriptors are numbered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "foundation/owned_handle.hpp"
#include "foundation/read_all.hpp"
#include "foundation/write_all.hpp"
#include "skrim/os/processes.hpp"

namespace skrim {
namespace {

bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// A descriptor above the soft limit (opened before the limit was lowered) was left open: the
// limit was the end of a close per number, which at a container's limit of 2^30 also took
// minutes. Every descriptor goes now, in one call where the system has one.
TEST(PosixDetached, TheDetachedProcessKeepsNoDescriptorButTheOnesGiven) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_cur < 256) {
        GTEST_SKIP() << "a soft limit of " << saved.rlim_cur << " leaves no room";
    }
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    foundation::OwnedHandle reader(report[0]);
    foundation::OwnedHandle writer(report[1]);
    foundation::OwnedHandle null(::open("/dev/null", O_RDONLY));
    ASSERT_TRUE(null.valid());
    const int above = static_cast<int>(saved.rlim_cur) - 1;
    ASSERT_EQ(::dup2(null.get(), above), above);
    foundation::OwnedHandle high(above);
    const int kept = writer.get();

    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(above / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const bool started = run_detached(
        [&] {
            const std::string seen = std::string("above ") + (is_open(above) ? "open" : "closed") +
                                     ", below " + (is_open(null.get()) ? "open" : "closed") +
                                     ", the pipe's reader " +
                                     (is_open(reader.get()) ? "open" : "closed") + ", stdin " +
                                     (is_open(0) ? "open" : "closed");
            // What the test reads is all it checks.
            static_cast<void>(foundation::write_all(kept, seen));
        },
        {kept});
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(started);
    writer.close();

    std::string seen;
    ASSERT_TRUE(foundation::read_all(reader.get(), seen));
    EXPECT_EQ(seen, "above closed, below closed, the pipe's reader closed, stdin open");
}

}  // namespace
}  // namespace skrim
