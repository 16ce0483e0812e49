// What the spool does when the file system or the clock misbehaves: a message is never lost to a
// passing error, never handed over again and again, and keeps its place in the order.

#include <fcntl.h>
#include <sys/mount.h>

#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;

class SpoolFaults : public SkrimTest {
  protected:
    // A home that belongs to another user, and every run made as that user, so that file modes
    // bind (root ignores them).
    void become_other_user() {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "acting as another user needs root";
        }
        chown_tree(home.path(), other_user);
        other_user_ = true;
    }

    Invocation invocation(std::vector<std::string> args, std::string stdin_bytes = {}) {
        Invocation made = home.skrim(std::move(args), std::move(stdin_bytes));
        return other_user_ ? as_user(std::move(made), other_user) : made;
    }

    Finished run_skrim(std::vector<std::string> args, std::string stdin_bytes = {}) {
        Finished finished = run(invocation(std::move(args), std::move(stdin_bytes)), 20s);
        EXPECT_FALSE(finished.timed_out) << "skrim did not end; stderr: " << finished.err;
        return finished;
    }

    // A message file put into the inbox of `id` by hand, owned like the perch, with `mode`. It is
    // made beside the inbox and moved in whole, as a sender does: a poll woken by a file still
    // being made would find it foreign or empty and, rightly, not be woken again by its chmod.
    std::string place_message(const std::string& id, unsigned long long sequence,
                              const std::string& sender, const std::string& body,
                              mode_t mode = 0600) {
        std::string name = message_file_name(sequence);
        std::filesystem::path file = home.perch(id) / (".placing-" + name);
        home.write_file(file, message_file(sender, body));
        if (other_user_) {
            EXPECT_EQ(::chown(file.c_str(), other_user, other_user), 0);
        }
        EXPECT_EQ(::chmod(file.c_str(), mode), 0);
        std::filesystem::rename(file, home.perch(id) / "inbox" / name);
        return name;
    }

    std::vector<std::string> rejected(const std::string& id) {
        std::vector<std::string> names;
        for (const std::string& name : list_dir(home.perch(id))) {
            if (name.rfind("rejected-", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    bool other_user_ = false;
};

TEST_F(SpoolFaults, AMessageThatCannotBeOpenedStaysAndPollOnceFails) {
    become_other_user();
    ASSERT_EQ(run_skrim({"setup", "locked"}).exit_code, 0);
    std::string name = place_message("locked", 1, "peer", "wait for me\n", 0000);

    Finished refused = run_skrim({"poll", "locked", "--once"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(contains(refused.err, name)) << refused.err;
    EXPECT_TRUE(contains(refused.err, "Permission denied")) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(inbox("locked"), std::vector<std::string>{name});
    EXPECT_TRUE(rejected("locked").empty());

    ASSERT_EQ(::chmod((home.perch("locked") / "inbox" / name).c_str(), 0600), 0);
    Finished handed = run_skrim({"poll", "locked", "--once"});
    EXPECT_EQ(handed.exit_code, 0) << handed.err;
    EXPECT_EQ(handed.out, handed_over("peer", "wait for me\n"));
}

TEST_F(SpoolFaults, TheReadableMessagesAreHandedOverAroundOneThatCannotBeRead) {
    become_other_user();
    ASSERT_EQ(run_skrim({"setup", "mixed"}).exit_code, 0);
    std::string locked = place_message("mixed", 1, "a", "locked\n", 0000);
    place_message("mixed", 2, "b", "open\n");

    Finished partly = run_skrim({"poll", "mixed", "--once"});
    EXPECT_EQ(partly.exit_code, 1) << "not every waiting message was handed over";
    EXPECT_EQ(partly.out, handed_over("b", "open\n"));
    EXPECT_EQ(inbox("mixed"), std::vector<std::string>{locked});
    EXPECT_TRUE(rejected("mixed").empty());
}

TEST_F(SpoolFaults, AWaitingPollTriesAgainUntilTheMessageCanBeRead) {
    become_other_user();
    ASSERT_EQ(run_skrim({"setup", "patient"}).exit_code, 0);
    ChildProcess poll(invocation({"poll", "patient"}));
    poll.pump_for(300ms);
    std::string name = place_message("patient", 1, "peer", "later\n", 0000);
    // A message arriving unreadable must not be mistaken for one that does not wake.
    for (int i = 0; i < 100 && !contains(poll.err(), name); ++i) {
        poll.pump_for(50ms);
    }
    EXPECT_TRUE(contains(poll.err(), name)) << poll.err();
    EXPECT_EQ(poll.out(), "");

    ASSERT_EQ(::chmod((home.perch("patient") / "inbox" / name).c_str(), 0600), 0);
    for (int i = 0; i < 200 && poll.out().empty(); ++i) {
        poll.pump_for(50ms);
    }
    EXPECT_EQ(poll.out(), handed_over("peer", "later\n"));
    EXPECT_TRUE(rejected("patient").empty());
    ASSERT_EQ(run_skrim({"stop", "patient"}).exit_code, 0);
    EXPECT_EQ(poll.finish(10s).exit_code, 0);
}

TEST_F(SpoolFaults, AMessageIsNotHandedOverAgainWhenItsSenderCannotBeRecorded) {
    ASSERT_EQ(skrim({"setup", "norecord"}).exit_code, 0);
    // Something in the way of the record: every attempt to write it fails.
    std::filesystem::create_directories(home.perch("norecord") / "handled-senders");
    ASSERT_EQ(skrim({"deliver", "norecord", "a"}, "first\n").exit_code, 0);

    Finished first = skrim({"poll", "norecord", "--once"});
    EXPECT_EQ(first.out, handed_over("a", "first\n"));
    EXPECT_TRUE(contains(first.err, "handled-senders")) << first.err;

    ASSERT_EQ(skrim({"deliver", "norecord", "b"}, "second\n").exit_code, 0);
    Finished second = skrim({"poll", "norecord", "--once"});
    EXPECT_EQ(second.out, handed_over("b", "second\n"));
    EXPECT_TRUE(inbox("norecord").empty());
}

TEST_F(SpoolFaults, AMessageThatDoesNotFitTheDiskIsNotAcknowledged) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    std::filesystem::create_directories(home.kiv());
    if (::mount("skrim-test", home.kiv().c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{home.kiv()};

    ASSERT_EQ(skrim({"setup", "full"}).exit_code, 0);
    Finished fits = skrim({"deliver", "full", "peer"}, "small\n");
    EXPECT_EQ(fits.exit_code, 0) << fits.err;
    Finished too_big =
        skrim({"deliver", "full", "peer"}, std::string(std::size_t{256} * 1024, 'x'));
    EXPECT_EQ(too_big.exit_code, 1);
    EXPECT_FALSE(contains(too_big.err, "SENT:")) << too_big.err;
    EXPECT_TRUE(contains(too_big.err, "No space left on device")) << too_big.err;
    EXPECT_EQ(inbox("full").size(), 1u);
    EXPECT_EQ(skrim({"poll", "full", "--once"}).out, handed_over("peer", "small\n"));
}

TEST_F(SpoolFaults, OrderFollowsTheSpoolNotTheWallClock) {
    ASSERT_EQ(skrim({"setup", "ordered"}).exit_code, 0);
    // Spooled while the clock stood far ahead, before it was set back.
    place_message("ordered", 9'000'000'000'000'000'000ull, "early", "first\n");
    ASSERT_EQ(skrim({"deliver", "ordered", "late"}, "second\n").exit_code, 0);
    EXPECT_EQ(skrim({"poll", "ordered", "--once"}).out,
              handed_over("early", "first\n") + handed_over("late", "second\n"));
}

TEST_F(SpoolFaults, ReplyWorksAfterALongLifeOfHandOvers) {
    ASSERT_EQ(skrim({"setup", "old"}).exit_code, 0);
    ASSERT_EQ(skrim({"setup", "late"}).exit_code, 0);
    // The record a long-lived perch leaves behind: thousands of distinct senders.
    std::string record;
    for (int i = 0; i < 17000; ++i) {
        std::string id = "sender-" + std::to_string(i);
        record += id + std::string(64 - id.size(), 'x') + "\n";
    }
    home.write_file(home.perch("old") / "handled-senders", record);

    ASSERT_EQ(skrim({"deliver", "old", "late"}, "hello\n").exit_code, 0);
    ASSERT_EQ(skrim({"poll", "old", "--once"}).out, handed_over("late", "hello\n"));
    Finished reply = skrim({"reply", "late", "old"}, "answer\n");
    EXPECT_EQ(reply.exit_code, 0) << reply.err;
    EXPECT_TRUE(contains(reply.err, "REPLIED:late")) << reply.err;
    // Bounded: the record was compacted instead of growing without end.
    EXPECT_LT(std::filesystem::file_size(home.perch("old") / "handled-senders"), record.size());
}

TEST_F(SpoolFaults, ReplyRemembersTheMostRecentlyHandledSenders) {
    ASSERT_EQ(skrim({"setup", "me"}).exit_code, 0);
    ASSERT_EQ(skrim({"setup", "boss"}).exit_code, 0);
    // Boss wrote first, then 1,023 others: the record is full.
    std::string record = "boss\n";
    for (int i = 1; i < 1024; ++i) {
        record += "other" + std::to_string(i) + "\n";
    }
    home.write_file(home.perch("me") / "handled-senders", record);

    // Boss writes again, then a newcomer pushes the record past its bound.
    for (const char* sender : {"boss", "newcomer"}) {
        ASSERT_EQ(skrim({"deliver", "me", sender}, "hello\n").exit_code, 0);
        ASSERT_EQ(skrim({"poll", "me", "--once"}).out, handed_over(sender, "hello\n"));
    }
    Finished reply = skrim({"reply", "boss", "me"}, "answer\n");
    EXPECT_EQ(reply.exit_code, 0) << reply.err;
    EXPECT_TRUE(contains(reply.err, "REPLIED:boss")) << reply.err;
    EXPECT_EQ(skrim({"reply", "other1", "me"}, "late\n").err, "NO_MESSAGES:other1\n");
    EXPECT_LT(std::filesystem::file_size(home.perch("me") / "handled-senders"), record.size());
}

}  // namespace
}  // namespace skrim_test
