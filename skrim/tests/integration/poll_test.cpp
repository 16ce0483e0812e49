/*
 * Runs the built skrim as child processes in a home of its own and judges `poll` by its exit code,
 * its exact stdout, the words on stderr and what is left in the inbox. Some tests spool messages
 * first and let a `--once` poll run to its end. Others start a poll in the background and act on
 * it while it waits. With `--setup` the poll makes its own perch, so those tests wait for READY
 * before they deliver or stop. Expected output is built with `handed_over`, which mirrors the
 * sender line and the closing line feed.
 */
#include <random>
#include <set>

#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;

using Poll = SkrimTest;

// Long enough for a poll that wrongly woke to have printed and exited.
constexpr auto quiet_window = 400ms;

// Without `--setup` a poll must not register the id by itself: it fails with exit code 1 and
// leaves no perch directory behind.
TEST_F(Poll, WithoutAPerchItEndsAtOnce) {
    process::Output poll = skrim({"poll", "nobody", "--once"});
    EXPECT_EQ(poll.status.code, 1);
    EXPECT_TRUE(contains(poll.stderr_bytes, "NO_PERCH:nobody")) << poll.stderr_bytes;
    EXPECT_FALSE(std::filesystem::exists(home.perch("nobody")));
}

TEST_F(Poll, AWaitingPollIsWokenByADelivery) {
    process::Child poll = start_skrim({"poll", "p2ptest", "--setup", "--once"});
    ASSERT_TRUE(wait_for_stderr(poll, "READY:p2ptest", 10s)) << poll.stderr_so_far();
    process::Output deliver = skrim({"deliver", "p2ptest", "sender"}, "hello via tcp\n");
    EXPECT_TRUE(contains(deliver.stderr_bytes, "SENT:p2ptest")) << deliver.stderr_bytes;

    process::Output finished = ended(poll.wait_with_output_or_kill(10s));
    EXPECT_EQ(finished.status.code, 0) << finished.stderr_bytes;
    EXPECT_EQ(finished.stdout_bytes, handed_over("sender", "hello via tcp\n"));
    // Handing over also removes the message from the spool, otherwise the next poll would print it
    // again.
    EXPECT_TRUE(inbox("p2ptest").empty());
}

// The second body has no line feed at its end, so `handed_over` expects one to be added. That
// keeps a following sender line at the start of a line.
TEST_F(Poll, MessagesSpooledBeforeThePollStartsAreHandedOverOldestFirst) {
    ASSERT_EQ(skrim({"setup", "spooltest"}).status.code, 0);
    ASSERT_EQ(skrim({"deliver", "spooltest", "sender2"}, "spooled message\n").status.code, 0);
    ASSERT_EQ(skrim({"send", "spooltest", "sender3"}, "no line feed").status.code, 0);
    process::Output poll = skrim({"poll", "spooltest", "--once"});
    EXPECT_EQ(poll.status.code, 0);
    EXPECT_EQ(poll.stdout_bytes,
              handed_over("sender2", "spooled message\n") + handed_over("sender3", "no line feed"));
}

TEST_F(Poll, ADeferredMessageWaitsForTheNextWakeUp) {
    process::Child poll = start_skrim({"poll", "parent", "--setup", "--once"});
    ASSERT_TRUE(wait_for_stderr(poll, "READY:parent", 10s)) << poll.stderr_so_far();
    ASSERT_EQ(skrim({"send", "parent", "notifier", "--deferred"}, "DEFERRED_NOTICE\n").status.code,
              0);
    // That nothing happens can only be shown by waiting. A slow machine may hide a wrong wake-up
    // here, but it cannot make a correct poll fail.
    pump_for(poll, quiet_window);
    EXPECT_FALSE(poll.try_wait().has_value()) << "deferred send woke the poll";
    EXPECT_EQ(poll.stdout_so_far(), "");

    // An ordinary message wakes the poll, which then hands over everything waiting. The deferred
    // one comes first because it was spooled first.
    ASSERT_EQ(skrim({"send", "parent", "notifier"}, "REAL_MESSAGE\n").status.code, 0);
    process::Output finished = ended(poll.wait_with_output_or_kill(10s));
    EXPECT_EQ(finished.status.code, 0);
    EXPECT_EQ(finished.stdout_bytes, handed_over("notifier", "DEFERRED_NOTICE\n") +
                                         handed_over("notifier", "REAL_MESSAGE\n"));
}

// The deferred messages are in the inbox before the poll starts, so its first look at the spool
// must pass over them, not just its reaction to new arrivals.
TEST_F(Poll, DeferredMessagesAlreadyWaitingDoNotWakeAStartingPoll) {
    ASSERT_EQ(skrim({"setup", "idle"}).status.code, 0);
    ASSERT_EQ(skrim({"send", "idle", "a", "--deferred"}, "one\n").status.code, 0);
    ASSERT_EQ(skrim({"send", "idle", "b", "--deferred"}, "two\n").status.code, 0);
    process::Child poll = start_skrim({"poll", "idle", "--once"});
    pump_for(poll, quiet_window);
    EXPECT_FALSE(poll.try_wait().has_value());
    EXPECT_EQ(poll.stdout_so_far(), "");

    ASSERT_EQ(skrim({"deliver", "idle", "c"}, "three\n").status.code, 0);
    EXPECT_EQ(ended(poll.wait_with_output_or_kill(10s)).stdout_bytes,
              handed_over("a", "one\n") + handed_over("b", "two\n") + handed_over("c", "three\n"));
}

TEST_F(Poll, StopEndsAWaitingPollSuccessfully) {
    process::Child poll = start_skrim({"poll", "stopme", "--setup"});
    ASSERT_TRUE(wait_for_stderr(poll, "READY:stopme", 10s)) << poll.stderr_so_far();
    ASSERT_EQ(skrim({"stop", "stopme"}).status.code, 0);
    process::TimedOutput finished = poll.wait_with_output_or_kill(10s);
    EXPECT_FALSE(finished.timed_out);
    EXPECT_EQ(finished.output.status.code, 0) << finished.output.stderr_bytes;
}

TEST_F(Poll, WithoutOnceItKeepsHandingOverUntilStopped) {
    process::Child poll = start_skrim({"poll", "steady", "--setup"});
    ASSERT_TRUE(wait_for_stderr(poll, "READY:steady", 10s)) << poll.stderr_so_far();
    const std::string first = handed_over("a", "first\n");
    const std::string second = handed_over("b", "second\n");
    ASSERT_EQ(skrim({"deliver", "steady", "a"}, "first\n").status.code, 0);
    // Waits at most 100 rounds of 50 ms, about 5 s, and ends early once the text matches. The
    // assertion after the loop turns a timeout into a failure.
    for (int i = 0; i < 100 && poll.stdout_so_far() != first; ++i) {
        pump_for(poll, 50ms);
    }
    ASSERT_EQ(poll.stdout_so_far(), first);
    ASSERT_EQ(skrim({"deliver", "steady", "b"}, "second\n").status.code, 0);
    for (int i = 0; i < 100 && poll.stdout_so_far() != first + second; ++i) {
        pump_for(poll, 50ms);
    }
    // The stop comes only after both messages were seen on stdout, so it cannot race with the
    // second hand-over.
    ASSERT_EQ(skrim({"stop", "steady"}).status.code, 0);
    process::Output finished = ended(poll.wait_with_output_or_kill(10s));
    EXPECT_EQ(finished.status.code, 0);
    EXPECT_EQ(finished.stdout_bytes, first + second);
}

TEST_F(Poll, BodiesTravelByteForByte) {
    // The fixed seed yields the same bytes on each run, so a failing size can be reproduced.
    std::mt19937 engine(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string large(8u << 20, '\0');
    for (char& c : large) {
        c = static_cast<char>(byte(engine));
    }
    large.back() = '\n';
    // A body up to 1 MiB is read into memory, a longer one into a file a piece at a time: each
    // size around those edges, and around the reads of 64 KiB, comes back the same.
    constexpr std::size_t piece = std::size_t{1} << 20;
    // The explicit length 12 keeps the nul bytes: built from the bare literal, the string would
    // end after "nul", at 3 bytes.
    const std::string bodies[] = {
        std::string("nul\0inside\0\n", 12),
        std::string("invalid utf-8 \xff\xfe\xc3\x28 end\n"),
        std::string("\n"),
        large.substr(0, 65536),
        large.substr(0, 65537),
        large.substr(0, piece - 1),
        large.substr(0, piece),
        large.substr(0, piece + 1),
        large.substr(0, 2 * piece),
        large.substr(0, 2 * piece + 1),
        large,
    };
    ASSERT_EQ(skrim({"setup", "binary"}).status.code, 0);
    for (const std::string& body : bodies) {
        process::Output sent = skrim({"deliver", "binary", "raw"}, body);
        ASSERT_EQ(sent.status.code, 0) << sent.stderr_bytes;
        // Each body is polled before the next is delivered, so stdout holds one message and a
        // mismatch belongs to one size.
        process::Output poll = skrim({"poll", "binary", "--once"});
        ASSERT_EQ(poll.status.code, 0);
        // Comparing inside EXPECT_TRUE makes a failure print the body's size instead of megabytes
        // of binary data.
        EXPECT_TRUE(poll.stdout_bytes == handed_over("raw", body))
            << "body of " << body.size() << " bytes came back changed";
    }
}

TEST_F(Poll, AMessageStaysSpooledWhenStdoutCannotTakeIt) {
    process::Child poll = start_skrim({"poll", "closed", "--setup", "--once"});
    ASSERT_TRUE(wait_for_stderr(poll, "READY:closed", 10s)) << poll.stderr_so_far();
    // The test gives up its end of the poll's stdout after READY and before the delivery, so it is
    // the write of the message that fails.
    poll.take_stdout();
    ASSERT_EQ(skrim({"deliver", "closed", "peer"}, "keep me\n").status.code, 0);
    process::Output finished = ended(poll.wait_with_output_or_kill(10s));
    EXPECT_EQ(finished.status.code, 1) << finished.stderr_bytes;
    // A failed write must leave the message in the inbox, where the next poll finds it whole.
    EXPECT_EQ(inbox("closed").size(), 1u);
    EXPECT_EQ(skrim({"poll", "closed", "--once"}).stdout_bytes, handed_over("peer", "keep me\n"));
}

TEST_F(Poll, AnUnreadableSpoolFileIsSetAsideNotHandedOver) {
    ASSERT_EQ(skrim({"setup", "corrupt"}).status.code, 0);
    // Sequence number 1 in the name of a spool file. The header promises 99 bytes but only the 5
    // of "short" follow, so the file can never be read as a message.
    const std::string broken = "00000000000000000001-0000000001-0000000000.msg";
    home.write_file(home.perch("corrupt") / "inbox" / broken, "skrim-message 1 x n 99\nshort");
    ASSERT_EQ(skrim({"deliver", "corrupt", "peer"}, "good\n").status.code, 0);
    process::Output poll = skrim({"poll", "corrupt", "--once"});
    EXPECT_EQ(poll.status.code, 0);
    EXPECT_EQ(poll.stdout_bytes, handed_over("peer", "good\n"));
    EXPECT_TRUE(inbox("corrupt").empty());
    // The broken file is kept under a new name in the perch directory, outside the inbox, so later
    // polls do not meet it again.
    EXPECT_TRUE(std::filesystem::exists(home.perch("corrupt") / ("rejected-" + broken)));
}

TEST_F(Poll, TwoPollsOfOnePerchNeverHandOverTheSameMessage) {
    ASSERT_EQ(skrim({"setup", "shared"}).status.code, 0);
    process::Child first = start_skrim({"poll", "shared"});
    process::Child second = start_skrim({"poll", "shared"});
    constexpr int messages = 30;
    for (int i = 0; i < messages; ++i) {
        ASSERT_EQ(skrim({"deliver", "shared", "peer"}, "m" + std::to_string(i) + "\n").status.code,
                  0);
        pump_for(first, 0ms);
        pump_for(second, 0ms);
    }
    // Up to 200 rounds of 20 ms for the two polls to empty the inbox. Stopping earlier could leave
    // messages that neither had handed over.
    for (int i = 0; i < 200 && !inbox("shared").empty(); ++i) {
        pump_for(first, 10ms);
        pump_for(second, 10ms);
    }
    ASSERT_EQ(skrim({"stop", "shared"}).status.code, 0);
    std::string all = ended(first.wait_with_output_or_kill(10s)).stdout_bytes +
                      ended(second.wait_with_output_or_kill(10s)).stdout_bytes;

    // A multiset keeps duplicates, so a message handed over by both polls shows up as a count of
    // 2. Which poll printed a message does not matter.
    std::multiset<std::string> bodies;
    std::size_t at = 0;
    while ((at = all.find("__REPLY_TO__:peer\n", at)) != std::string::npos) {
        // 18 is the length of the marker with its line feed: 13 for "__REPLY_TO__:", 4 for "peer"
        // and 1 for the feed. `at` then stands on the body, and for "m7\n" the text up to the next
        // feed is "m7".
        at += 18;
        std::size_t end = all.find('\n', at);
        bodies.insert(all.substr(at, end - at));
    }
    // 30 bodies in total, with each expected one present exactly once, rules out lost, repeated
    // and foreign messages together.
    ASSERT_EQ(bodies.size(), static_cast<std::size_t>(messages)) << all;
    for (int i = 0; i < messages; ++i) {
        EXPECT_EQ(bodies.count("m" + std::to_string(i)), 1u) << i;
    }
}

}  // namespace
}  // namespace skrim_test
