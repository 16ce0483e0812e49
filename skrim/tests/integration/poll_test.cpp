#include <random>
#include <set>

#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;

using Poll = SkrimTest;

// Long enough for a poll that wrongly woke to have printed and exited.
constexpr auto quiet_window = 400ms;

TEST_F(Poll, WithoutAPerchItEndsAtOnce) {
    Finished poll = skrim({"poll", "nobody", "--once"});
    EXPECT_EQ(poll.exit_code, 1);
    EXPECT_TRUE(contains(poll.err, "NO_PERCH:nobody")) << poll.err;
    EXPECT_FALSE(std::filesystem::exists(home.perch("nobody")));
}

TEST_F(Poll, AWaitingPollIsWokenByADelivery) {
    ChildProcess poll = start({"poll", "p2ptest", "--setup", "--once"});
    ASSERT_TRUE(poll.wait_for_err("READY:p2ptest", 10s)) << poll.err();
    Finished deliver = skrim({"deliver", "p2ptest", "sender"}, "hello via tcp\n");
    EXPECT_TRUE(contains(deliver.err, "SENT:p2ptest")) << deliver.err;

    Finished finished = poll.finish(10s);
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
    EXPECT_EQ(finished.out, handed_over("sender", "hello via tcp\n"));
    EXPECT_TRUE(inbox("p2ptest").empty());
}

TEST_F(Poll, MessagesSpooledBeforeThePollStartsAreHandedOverOldestFirst) {
    ASSERT_EQ(skrim({"setup", "spooltest"}).exit_code, 0);
    ASSERT_EQ(skrim({"deliver", "spooltest", "sender2"}, "spooled message\n").exit_code, 0);
    ASSERT_EQ(skrim({"send", "spooltest", "sender3"}, "no line feed").exit_code, 0);
    Finished poll = skrim({"poll", "spooltest", "--once"});
    EXPECT_EQ(poll.exit_code, 0);
    EXPECT_EQ(poll.out,
              handed_over("sender2", "spooled message\n") + handed_over("sender3", "no line feed"));
}

TEST_F(Poll, ADeferredMessageWaitsForTheNextWakeUp) {
    ChildProcess poll = start({"poll", "parent", "--setup", "--once"});
    ASSERT_TRUE(poll.wait_for_err("READY:parent", 10s)) << poll.err();
    ASSERT_EQ(skrim({"send", "parent", "notifier", "--deferred"}, "DEFERRED_NOTICE\n").exit_code,
              0);
    poll.pump_for(quiet_window);
    EXPECT_FALSE(poll.try_exit().has_value()) << "deferred send woke the poll";
    EXPECT_EQ(poll.out(), "");

    ASSERT_EQ(skrim({"send", "parent", "notifier"}, "REAL_MESSAGE\n").exit_code, 0);
    Finished finished = poll.finish(10s);
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(finished.out, handed_over("notifier", "DEFERRED_NOTICE\n") +
                                handed_over("notifier", "REAL_MESSAGE\n"));
}

TEST_F(Poll, DeferredMessagesAlreadyWaitingDoNotWakeAStartingPoll) {
    ASSERT_EQ(skrim({"setup", "idle"}).exit_code, 0);
    ASSERT_EQ(skrim({"send", "idle", "a", "--deferred"}, "one\n").exit_code, 0);
    ASSERT_EQ(skrim({"send", "idle", "b", "--deferred"}, "two\n").exit_code, 0);
    ChildProcess poll = start({"poll", "idle", "--once"});
    poll.pump_for(quiet_window);
    EXPECT_FALSE(poll.try_exit().has_value());
    EXPECT_EQ(poll.out(), "");

    ASSERT_EQ(skrim({"deliver", "idle", "c"}, "three\n").exit_code, 0);
    EXPECT_EQ(poll.finish(10s).out,
              handed_over("a", "one\n") + handed_over("b", "two\n") + handed_over("c", "three\n"));
}

TEST_F(Poll, StopEndsAWaitingPollSuccessfully) {
    ChildProcess poll = start({"poll", "stopme", "--setup"});
    ASSERT_TRUE(poll.wait_for_err("READY:stopme", 10s)) << poll.err();
    ASSERT_EQ(skrim({"stop", "stopme"}).exit_code, 0);
    Finished finished = poll.finish(10s);
    EXPECT_FALSE(finished.timed_out);
    EXPECT_EQ(finished.exit_code, 0) << finished.err;
}

TEST_F(Poll, WithoutOnceItKeepsHandingOverUntilStopped) {
    ChildProcess poll = start({"poll", "steady", "--setup"});
    ASSERT_TRUE(poll.wait_for_err("READY:steady", 10s)) << poll.err();
    const std::string first = handed_over("a", "first\n");
    const std::string second = handed_over("b", "second\n");
    ASSERT_EQ(skrim({"deliver", "steady", "a"}, "first\n").exit_code, 0);
    for (int i = 0; i < 100 && poll.out() != first; ++i) {
        poll.pump_for(50ms);
    }
    ASSERT_EQ(poll.out(), first);
    ASSERT_EQ(skrim({"deliver", "steady", "b"}, "second\n").exit_code, 0);
    for (int i = 0; i < 100 && poll.out() != first + second; ++i) {
        poll.pump_for(50ms);
    }
    ASSERT_EQ(skrim({"stop", "steady"}).exit_code, 0);
    Finished finished = poll.finish(10s);
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_EQ(finished.out, first + second);
}

TEST_F(Poll, BodiesTravelByteForByte) {
    std::mt19937 engine(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string large(8u << 20, '\0');
    for (char& c : large) {
        c = static_cast<char>(byte(engine));
    }
    large.back() = '\n';
    const std::string bodies[] = {
        std::string("nul\0inside\0\n", 12),
        std::string("invalid utf-8 \xff\xfe\xc3\x28 end\n"),
        std::string("\n"),
        large,
    };
    ASSERT_EQ(skrim({"setup", "binary"}).exit_code, 0);
    for (const std::string& body : bodies) {
        Finished sent = skrim({"deliver", "binary", "raw"}, body);
        ASSERT_EQ(sent.exit_code, 0) << sent.err;
        Finished poll = skrim({"poll", "binary", "--once"});
        ASSERT_EQ(poll.exit_code, 0);
        EXPECT_TRUE(poll.out == handed_over("raw", body))
            << "body of " << body.size() << " bytes came back changed";
    }
}

TEST_F(Poll, AMessageStaysSpooledWhenStdoutCannotTakeIt) {
    ChildProcess poll = start({"poll", "closed", "--setup", "--once"});
    ASSERT_TRUE(poll.wait_for_err("READY:closed", 10s)) << poll.err();
    poll.close_stdout_reader();
    ASSERT_EQ(skrim({"deliver", "closed", "peer"}, "keep me\n").exit_code, 0);
    Finished finished = poll.finish(10s);
    EXPECT_EQ(finished.exit_code, 1) << finished.err;
    EXPECT_EQ(inbox("closed").size(), 1u);
    EXPECT_EQ(skrim({"poll", "closed", "--once"}).out, handed_over("peer", "keep me\n"));
}

TEST_F(Poll, AnUnreadableSpoolFileIsSetAsideNotHandedOver) {
    ASSERT_EQ(skrim({"setup", "corrupt"}).exit_code, 0);
    const std::string broken = "00000000000000000001-0000000001-0000000000.msg";
    home.write_file(home.perch("corrupt") / "inbox" / broken, "skrim-message 1 x n 99\nshort");
    ASSERT_EQ(skrim({"deliver", "corrupt", "peer"}, "good\n").exit_code, 0);
    Finished poll = skrim({"poll", "corrupt", "--once"});
    EXPECT_EQ(poll.exit_code, 0);
    EXPECT_EQ(poll.out, handed_over("peer", "good\n"));
    EXPECT_TRUE(inbox("corrupt").empty());
    EXPECT_TRUE(std::filesystem::exists(home.perch("corrupt") / ("rejected-" + broken)));
}

TEST_F(Poll, TwoPollsOfOnePerchNeverHandOverTheSameMessage) {
    ASSERT_EQ(skrim({"setup", "shared"}).exit_code, 0);
    ChildProcess first = start({"poll", "shared"});
    ChildProcess second = start({"poll", "shared"});
    constexpr int messages = 30;
    for (int i = 0; i < messages; ++i) {
        ASSERT_EQ(skrim({"deliver", "shared", "peer"}, "m" + std::to_string(i) + "\n").exit_code,
                  0);
        first.pump_for(0ms);
        second.pump_for(0ms);
    }
    for (int i = 0; i < 200 && !inbox("shared").empty(); ++i) {
        first.pump_for(10ms);
        second.pump_for(10ms);
    }
    ASSERT_EQ(skrim({"stop", "shared"}).exit_code, 0);
    std::string all = first.finish(10s).out + second.finish(10s).out;

    std::multiset<std::string> bodies;
    std::size_t at = 0;
    while ((at = all.find("__REPLY_TO__:peer\n", at)) != std::string::npos) {
        at += 18;
        std::size_t end = all.find('\n', at);
        bodies.insert(all.substr(at, end - at));
    }
    ASSERT_EQ(bodies.size(), static_cast<std::size_t>(messages)) << all;
    for (int i = 0; i < messages; ++i) {
        EXPECT_EQ(bodies.count("m" + std::to_string(i)), 1u) << i;
    }
}

}  // namespace
}  // namespace skrim_test
