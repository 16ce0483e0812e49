// A poll notices `stop` in every state it can be in, and a stopped poll exits 0.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "foundation/owned_handle.hpp"
#include "foundation/platform.hpp"
#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;

using PollStop = SkrimTest;

// The hand-over lock of a perch, held by this test as a poll stuck on a stalled reader holds it.
foundation::OwnedHandle hold_hand_over_lock(const TempHome& home, const std::string& id) {
    std::filesystem::path lock = home.kiv() / "skrimery" / ".locks" / (id + ".handover");
    foundation::OwnedHandle fd(
        ::open(lock.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    EXPECT_TRUE(fd.valid()) << lock;
    EXPECT_EQ(::flock(fd.get(), LOCK_EX), 0);
    return fd;
}

TEST_F(PollStop, APollWaitingForTheHandOverLockEndsWhenStopped) {
    for (bool once : {false, true}) {
        SCOPED_TRACE(once ? "--once" : "waiting");
        ASSERT_EQ(skrim({"setup", "stuck"}).status.code, 0);
        ASSERT_EQ(skrim({"deliver", "stuck", "peer"}, "held up\n").status.code, 0);
        foundation::OwnedHandle held = hold_hand_over_lock(home, "stuck");
        std::vector<std::string> args{"poll", "stuck"};
        if (once) {
            args.emplace_back("--once");
        }
        process::Child poll = start_skrim(args);
        pump_for(poll, 300ms);
        ASSERT_FALSE(poll.try_wait().has_value()) << poll.stderr_so_far();

        ASSERT_EQ(skrim({"stop", "stuck"}).status.code, 0);
        process::TimedOutput finished = poll.wait_with_output_or_kill(5s);
        EXPECT_FALSE(finished.timed_out) << "the poll waited for the lock of a stopped perch";
        EXPECT_EQ(finished.output.status.code, 0) << finished.output.stderr_bytes;
        EXPECT_TRUE(contains(finished.output.stderr_bytes, "STOPPED:stuck"))
            << finished.output.stderr_bytes;
        EXPECT_EQ(finished.output.stdout_bytes, "");
    }
}

// A poll that has the lock once the holder lets go hands over as usual.
TEST_F(PollStop, APollWaitingForTheHandOverLockHandsOverOnceItIsFree) {
    ASSERT_EQ(skrim({"setup", "queue"}).status.code, 0);
    ASSERT_EQ(skrim({"deliver", "queue", "peer"}, "after the wait\n").status.code, 0);
    foundation::OwnedHandle held = hold_hand_over_lock(home, "queue");
    process::Child poll = start_skrim({"poll", "queue", "--once"});
    pump_for(poll, 300ms);
    ASSERT_FALSE(poll.try_wait().has_value()) << poll.stderr_so_far();
    held.close();
    process::Output finished = ended(poll.wait_with_output_or_kill(5s));
    EXPECT_EQ(finished.status.code, 0) << finished.stderr_bytes;
    EXPECT_EQ(finished.stdout_bytes, handed_over("peer", "after the wait\n"));
}

// While a poll is busy, more events than the kernel queues (8,300 deliveries did it) drop the
// removal of `ready` with the rest: the poll must look at the registration itself.
TEST_F(PollStop, AStopLostInAnEventOverflowStillEndsThePoll) {
    std::ifstream limit_file("/proc/sys/fs/inotify/max_queued_events");
    long long queued = 0;
    if (!(limit_file >> queued) || queued > 200000) {
        GTEST_SKIP() << "the inotify queue limit cannot be read or is too large to fill";
    }
    ASSERT_EQ(skrim({"setup", "busy"}).status.code, 0);
    // Larger than a pipe holds: the poll is stuck writing it until the test reads.
    const std::string large(std::size_t{4} << 20, 'l');
    ASSERT_EQ(skrim({"deliver", "busy", "peer"}, large).status.code, 0);
    process::Child poll = start_skrim({"poll", "busy"});
    std::this_thread::sleep_for(300ms);  // its output is not read meanwhile
    ASSERT_FALSE(poll.try_wait().has_value());

    const std::filesystem::path inbox_dir = home.perch("busy") / "inbox";
    for (long long i = 0; i < queued + 100; ++i) {
        std::filesystem::path junk = inbox_dir / ("junk-" + std::to_string(i));
        foundation::OwnedHandle fd(::open(junk.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(fd.valid()) << junk;
        ::unlink(junk.c_str());
    }
    ASSERT_EQ(skrim({"stop", "busy"}).status.code, 0);

    process::TimedOutput finished = poll.wait_with_output_or_kill(10s);
    EXPECT_FALSE(finished.timed_out) << "the poll ran on after its perch was stopped";
    EXPECT_EQ(finished.output.status.code, 0) << finished.output.stderr_bytes;
    EXPECT_TRUE(contains(finished.output.stderr_bytes, "STOPPED:busy"))
        << finished.output.stderr_bytes;
    EXPECT_EQ(finished.output.stdout_bytes, handed_over("peer", large));
}

// The user's inotify instances are all taken (128 by default): the poll looks at its perch on a
// timer instead, says so once, hands over, and ends when stopped. Before, it exited 1 and its
// perch stayed online with nobody listening. A user namespace of its own, allowed no instance,
// stands in for a user who has used them all.
TEST_F(PollStop, APollThatCannotHaveInotifyLooksAtItsPerchInstead) {
    if (!can_go_without_inotify()) {
        GTEST_SKIP() << "no user namespace without inotify can be made here";
    }
    process::Child poll = start(without_inotify(home.skrim({"poll", "blind", "--setup"})));
    ASSERT_TRUE(wait_for_stderr(poll, "READY:blind", 10s)) << poll.stderr_so_far();
    std::string expected;
    for (const char* body : {"first\n", "second\n"}) {
        ASSERT_EQ(skrim({"deliver", "blind", "peer"}, body).status.code, 0);
        expected += handed_over("peer", body);
        EXPECT_TRUE(wait_for_stdout(poll, expected, 10s)) << poll.stderr_so_far();
    }
    ASSERT_EQ(skrim({"stop", "blind"}).status.code, 0);
    process::Output finished = ended(poll.wait_with_output_or_kill(10s));
    EXPECT_EQ(finished.status.code, 0) << finished.stderr_bytes;
    EXPECT_EQ(finished.stdout_bytes, expected);
    EXPECT_TRUE(contains(finished.stderr_bytes, "STOPPED:blind")) << finished.stderr_bytes;
    // Said once where inotify is what the build uses; where it never is, there is nothing to say.
    EXPECT_EQ(count_of(finished.stderr_bytes, "inotify"), NATIVE_SKRIM_LINUX_CALLS ? 1u : 0u)
        << finished.stderr_bytes;
}

}  // namespace
}  // namespace skrim_test
