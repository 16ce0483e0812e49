// What the spool does when the file system or the clock misbehaves: a message is never lost to a
// passing error, never handed over again and again, and keeps its place in the order.

#include <fcntl.h>
#include <sys/mount.h>

#include "posix_fixture.hpp"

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

    process::Command invocation(const std::vector<std::string>& args,
                                std::string stdin_bytes = {}) {
        process::Command made = home.skrim(args, std::move(stdin_bytes));
        return other_user_ ? as_user(made, other_user) : made;
    }

    process::Output run_skrim(const std::vector<std::string>& args, std::string stdin_bytes = {}) {
        return ended(run(invocation(args, std::move(stdin_bytes)), 20s));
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
    ASSERT_EQ(run_skrim({"setup", "locked"}).status.code, 0);
    std::string name = place_message("locked", 1, "peer", "wait for me\n", 0000);

    process::Output refused = run_skrim({"poll", "locked", "--once"});
    EXPECT_EQ(refused.status.code, 1);
    EXPECT_TRUE(contains(refused.stderr_bytes, name)) << refused.stderr_bytes;
    EXPECT_TRUE(contains(refused.stderr_bytes, "Permission denied")) << refused.stderr_bytes;
    EXPECT_EQ(refused.stdout_bytes, "");
    EXPECT_EQ(inbox("locked"), std::vector<std::string>{name});
    EXPECT_TRUE(rejected("locked").empty());

    ASSERT_EQ(::chmod((home.perch("locked") / "inbox" / name).c_str(), 0600), 0);
    process::Output handed = run_skrim({"poll", "locked", "--once"});
    EXPECT_EQ(handed.status.code, 0) << handed.stderr_bytes;
    EXPECT_EQ(handed.stdout_bytes, handed_over("peer", "wait for me\n"));
}

TEST_F(SpoolFaults, TheReadableMessagesAreHandedOverAroundOneThatCannotBeRead) {
    become_other_user();
    ASSERT_EQ(run_skrim({"setup", "mixed"}).status.code, 0);
    std::string locked = place_message("mixed", 1, "a", "locked\n", 0000);
    place_message("mixed", 2, "b", "open\n");

    process::Output partly = run_skrim({"poll", "mixed", "--once"});
    EXPECT_EQ(partly.status.code, 1) << "not every waiting message was handed over";
    EXPECT_EQ(partly.stdout_bytes, handed_over("b", "open\n"));
    EXPECT_EQ(inbox("mixed"), std::vector<std::string>{locked});
    EXPECT_TRUE(rejected("mixed").empty());
}

TEST_F(SpoolFaults, AWaitingPollTriesAgainUntilTheMessageCanBeRead) {
    become_other_user();
    ASSERT_EQ(run_skrim({"setup", "patient"}).status.code, 0);
    process::Child poll = start(invocation({"poll", "patient"}));
    pump_for(poll, 300ms);
    std::string name = place_message("patient", 1, "peer", "later\n", 0000);
    // A message arriving unreadable must not be mistaken for one that does not wake.
    for (int i = 0; i < 100 && !contains(poll.stderr_so_far(), name); ++i) {
        pump_for(poll, 50ms);
    }
    EXPECT_TRUE(contains(poll.stderr_so_far(), name)) << poll.stderr_so_far();
    EXPECT_EQ(poll.stdout_so_far(), "");

    ASSERT_EQ(::chmod((home.perch("patient") / "inbox" / name).c_str(), 0600), 0);
    for (int i = 0; i < 200 && poll.stdout_so_far().empty(); ++i) {
        pump_for(poll, 50ms);
    }
    EXPECT_EQ(poll.stdout_so_far(), handed_over("peer", "later\n"));
    EXPECT_TRUE(rejected("patient").empty());
    ASSERT_EQ(run_skrim({"stop", "patient"}).status.code, 0);
    EXPECT_EQ(ended(poll.wait_with_output_or_kill(10s)).status.code, 0);
}

TEST_F(SpoolFaults, AMessageIsNotHandedOverAgainWhenItsSenderCannotBeRecorded) {
    ASSERT_EQ(skrim({"setup", "norecord"}).status.code, 0);
    // Something in the way of the record: every attempt to write it fails.
    std::filesystem::create_directories(home.perch("norecord") / "handled-senders");
    ASSERT_EQ(skrim({"deliver", "norecord", "a"}, "first\n").status.code, 0);

    process::Output first = skrim({"poll", "norecord", "--once"});
    EXPECT_EQ(first.stdout_bytes, handed_over("a", "first\n"));
    EXPECT_TRUE(contains(first.stderr_bytes, "handled-senders")) << first.stderr_bytes;

    ASSERT_EQ(skrim({"deliver", "norecord", "b"}, "second\n").status.code, 0);
    process::Output second = skrim({"poll", "norecord", "--once"});
    EXPECT_EQ(second.stdout_bytes, handed_over("b", "second\n"));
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

    ASSERT_EQ(skrim({"setup", "full"}).status.code, 0);
    process::Output fits = skrim({"deliver", "full", "peer"}, "small\n");
    EXPECT_EQ(fits.status.code, 0) << fits.stderr_bytes;
    process::Output too_big =
        skrim({"deliver", "full", "peer"}, std::string(std::size_t{256} * 1024, 'x'));
    EXPECT_EQ(too_big.status.code, 1);
    EXPECT_FALSE(contains(too_big.stderr_bytes, "SENT:")) << too_big.stderr_bytes;
    EXPECT_TRUE(contains(too_big.stderr_bytes, "No space left on device")) << too_big.stderr_bytes;
    EXPECT_EQ(inbox("full").size(), 1u);
    EXPECT_EQ(skrim({"poll", "full", "--once"}).stdout_bytes, handed_over("peer", "small\n"));
}

TEST_F(SpoolFaults, OrderFollowsTheSpoolNotTheWallClock) {
    ASSERT_EQ(skrim({"setup", "ordered"}).status.code, 0);
    // Spooled while the clock stood far ahead, before it was set back.
    place_message("ordered", 9'000'000'000'000'000'000ull, "early", "first\n");
    ASSERT_EQ(skrim({"deliver", "ordered", "late"}, "second\n").status.code, 0);
    EXPECT_EQ(skrim({"poll", "ordered", "--once"}).stdout_bytes,
              handed_over("early", "first\n") + handed_over("late", "second\n"));
}

TEST_F(SpoolFaults, ReplyWorksAfterALongLifeOfHandOvers) {
    ASSERT_EQ(skrim({"setup", "old"}).status.code, 0);
    ASSERT_EQ(skrim({"setup", "late"}).status.code, 0);
    // The record a long-lived perch leaves behind: thousands of distinct senders.
    std::string record;
    for (int i = 0; i < 17000; ++i) {
        std::string id = "sender-" + std::to_string(i);
        record += id + std::string(64 - id.size(), 'x') + "\n";
    }
    home.write_file(home.perch("old") / "handled-senders", record);

    ASSERT_EQ(skrim({"deliver", "old", "late"}, "hello\n").status.code, 0);
    ASSERT_EQ(skrim({"poll", "old", "--once"}).stdout_bytes, handed_over("late", "hello\n"));
    process::Output reply = skrim({"reply", "late", "old"}, "answer\n");
    EXPECT_EQ(reply.status.code, 0) << reply.stderr_bytes;
    EXPECT_TRUE(contains(reply.stderr_bytes, "REPLIED:late")) << reply.stderr_bytes;
    // Bounded: the record was compacted instead of growing without end.
    EXPECT_LT(std::filesystem::file_size(home.perch("old") / "handled-senders"), record.size());
}

TEST_F(SpoolFaults, ReplyRemembersTheMostRecentlyHandledSenders) {
    ASSERT_EQ(skrim({"setup", "me"}).status.code, 0);
    ASSERT_EQ(skrim({"setup", "boss"}).status.code, 0);
    // Boss wrote first, then 1,023 others: the record is full.
    std::string record = "boss\n";
    for (int i = 1; i < 1024; ++i) {
        record += "other" + std::to_string(i) + "\n";
    }
    home.write_file(home.perch("me") / "handled-senders", record);

    // Boss writes again, then a newcomer pushes the record past its bound.
    for (const char* sender : {"boss", "newcomer"}) {
        ASSERT_EQ(skrim({"deliver", "me", sender}, "hello\n").status.code, 0);
        ASSERT_EQ(skrim({"poll", "me", "--once"}).stdout_bytes, handed_over(sender, "hello\n"));
    }
    process::Output reply = skrim({"reply", "boss", "me"}, "answer\n");
    EXPECT_EQ(reply.status.code, 0) << reply.stderr_bytes;
    EXPECT_TRUE(contains(reply.stderr_bytes, "REPLIED:boss")) << reply.stderr_bytes;
    EXPECT_EQ(skrim({"reply", "other1", "me"}, "late\n").stderr_bytes, "NO_MESSAGES:other1\n");
    EXPECT_LT(std::filesystem::file_size(home.perch("me") / "handled-senders"), record.size());
}

}  // namespace
}  // namespace skrim_test
