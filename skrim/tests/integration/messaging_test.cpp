/*
 * Follows a message from `deliver`, `send` or `reply` into the target's inbox and out again
 * through `poll --once`, and checks the refusals on the way. A body goes in on stdin, and the
 * output of the poll is compared with `handed_over(sender, body)`, which covers the sender as well
 * as the text. When no sender is given, skrim works it out from the session id or the last used
 * perch. The refusal tests also look at the inbox or directory, since a failed send must leave
 * nothing behind.
 */
#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using Messaging = SkrimTest;

TEST_F(Messaging, DeliverSpoolsTheBodyForThePoll) {
    ASSERT_EQ(skrim({"setup", "recvr"}).status.code, 0);
    // The target comes first, then the sender.
    process::Output deliver = skrim({"deliver", "recvr", "senderid"}, "hello world\n");
    EXPECT_EQ(deliver.status.code, 0);
    EXPECT_TRUE(contains(deliver.stderr_bytes, "SENT:recvr")) << deliver.stderr_bytes;
    EXPECT_EQ(deliver.stdout_bytes, "");
    EXPECT_EQ(inbox("recvr").size(), 1u);

    EXPECT_EQ(skrim({"poll", "recvr", "--once"}).stdout_bytes,
              handed_over("senderid", "hello world\n"));
    EXPECT_TRUE(inbox("recvr").empty());
}

// A body of the limit is sent; one byte more is refused, and nothing of it is left behind.
TEST_F(Messaging, ABodyUpToTheLimitIsSentAndALongerOneIsRefused) {
    ASSERT_EQ(skrim({"setup", "recvr"}).status.code, 0);
    // 64 << 20 is 67108864 bytes, so the refused body below has 67108865.
    const std::size_t limit = std::size_t{64} << 20;
    // The refused body goes first, while the perch is still fresh, so that its files can be
    // compared with an exact list.
    process::Output longer = skrim({"deliver", "recvr", "big"}, std::string(limit + 1, 'x'));
    EXPECT_EQ(longer.status.code, 1);
    EXPECT_TRUE(contains(longer.stderr_bytes, "larger than the limit of 64 MiB"))
        << longer.stderr_bytes;
    EXPECT_TRUE(inbox("recvr").empty());
    // Lists the perch directory itself, because a partly received body could be left beside the
    // inbox and not in it.
    std::vector<std::string> perch_files = list_dir(home.perch("recvr"));
    std::erase(perch_files, "owner-pid-namespace");  // where pid namespaces exist
    EXPECT_EQ(perch_files, (std::vector<std::string>{"inbox", "info.json", "ready"}));

    process::Output sent = skrim({"deliver", "recvr", "big"}, std::string(limit, 'x'));
    EXPECT_EQ(sent.status.code, 0) << sent.stderr_bytes;
    EXPECT_EQ(inbox("recvr").size(), 1u);
}

TEST_F(Messaging, DeliverToAMissingOrHalfMadePerchWritesNothing) {
    process::Output missing = skrim({"deliver", "nosuchid", "fromid"}, "msg\n");
    EXPECT_EQ(missing.status.code, 1);
    EXPECT_TRUE(contains(missing.stderr_bytes, "NO_PERCH:nosuchid")) << missing.stderr_bytes;
    // Sending to an unknown perch must not create the directory as a side effect.
    EXPECT_FALSE(std::filesystem::exists(home.kiv()));

    // A perch whose setup never finished has no `ready` marker.
    std::filesystem::create_directories(home.perch("half") / "inbox");
    // Uses send where the case above used deliver, so both commands are held to the same rule. The
    // inbox exists here, so only the missing marker stops the message.
    process::Output half = skrim({"send", "half", "fromid"}, "msg\n");
    EXPECT_EQ(half.status.code, 1);
    EXPECT_TRUE(contains(half.stderr_bytes, "NO_PERCH:half")) << half.stderr_bytes;
    EXPECT_TRUE(inbox("half").empty());
}

TEST_F(Messaging, MissingCallerIdentityIsAResolutionErrorNotAUsageError) {
    ASSERT_EQ(skrim({"setup", "targetid"}).status.code, 0);
    // Each entry leaves out just the caller's own id. "sometarget" is never set up, yet the
    // expected error is about the caller: identity is settled before the target is looked up,
    // otherwise NO_PERCH would come first.
    const std::vector<std::vector<std::string>> commands = {
        {"deliver", "targetid"},
        {"send", "sometarget"},
        {"send", "targetid"},
        {"reply", "sometarget"},
        {"reboot"},
        {"live", "psyche-download"},
        {"live", "signoff", "true"},
        {"live", "signoff", "false"},
        {"live", "commune"},
    };
    for (const auto& args : commands) {
        process::Output refused = skrim(args, "body\n");
        EXPECT_EQ(refused.status.code, 1) << args[0];
        EXPECT_TRUE(contains(refused.stderr_bytes, "Could not determine your perch"))
            << refused.stderr_bytes;
        EXPECT_FALSE(contains(refused.stderr_bytes, "Usage:") ||
                     contains(refused.stderr_bytes, "usage:"))
            << refused.stderr_bytes;
    }
    // For deliver, the message also points the user to `skrim send`.
    EXPECT_TRUE(contains(skrim({"deliver", "targetid"}, "x").stderr_bytes, "skrim send"));
    // Several of the refused commands named this real perch, and none of them may have spooled a
    // body.
    EXPECT_TRUE(inbox("targetid").empty());
}

TEST_F(Messaging, SenderIsResolvedFromTheSessionIdOfExactlyOnePerch) {
    // The session id is given to setup through the environment, which ties the perch "me" to that
    // session.
    process::Command setup_me = home.skrim({"setup", "me"});
    setup_me.env("SKRIM_SESSION_ID", "session-me");
    ASSERT_EQ(run(setup_me).output.status.code, 0);
    ASSERT_EQ(skrim({"setup", "target"}).status.code, 0);

    // Names only the target, so "me" can come only from the session id. The same command object is
    // run again below, which leaves the second perch as the only difference.
    process::Command send = home.skrim({"send", "target"}, "from my session\n");
    send.env("SKRIM_SESSION_ID", "session-me");
    process::Output sent = ended(run(send));
    ASSERT_EQ(sent.status.code, 0) << sent.stderr_bytes;
    EXPECT_EQ(skrim({"poll", "target", "--once"}).stdout_bytes,
              handed_over("me", "from my session\n"));

    // A second perch of the same session makes the session ambiguous.
    process::Command setup_twin = home.skrim({"setup", "twin"});
    setup_twin.env("SKRIM_SESSION_ID", "session-me");
    ASSERT_EQ(run(setup_twin).output.status.code, 0);
    process::Output ambiguous = ended(run(send));
    // With two candidates skrim refuses; it does not fall back on the perch that was registered
    // first.
    EXPECT_EQ(ambiguous.status.code, 1);
    EXPECT_TRUE(contains(ambiguous.stderr_bytes, "Could not determine your perch"))
        << ambiguous.stderr_bytes;
}

TEST_F(Messaging, SenderIsResolvedFromLastUsedWhenItIsRegistered) {
    ASSERT_EQ(skrim({"setup", "target"}).status.code, 0);
    // The file names a perch that does not exist yet. Being listed as last used is not enough, so
    // the first send fails; after the setup below, the same send resolves.
    home.write_file(".claude/LIVE_AGENT_IDS.json", R"({"ids":["lastone"],"last_used":"lastone"})");
    process::Output unregistered = skrim({"send", "target"}, "x\n");
    EXPECT_EQ(unregistered.status.code, 1);
    EXPECT_TRUE(contains(unregistered.stderr_bytes, "Could not determine your perch"));

    ASSERT_EQ(skrim({"setup", "lastone"}).status.code, 0);
    process::Output sent = skrim({"send", "target"}, "via last used\n");
    ASSERT_EQ(sent.status.code, 0) << sent.stderr_bytes;
    EXPECT_EQ(skrim({"poll", "target", "--once"}).stdout_bytes,
              handed_over("lastone", "via last used\n"));
}

// Gives each reply test two registered perches, "replier" and "target", so the tests differ in
// what the replier has received and whether the target is still there. A reply is allowed only if
// a message from the target has reached the replier, whether it is still waiting or already handed
// over.
class Reply : public SkrimTest {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with only one of
    // the perches.
    void SetUp() override {
        ASSERT_EQ(skrim({"setup", "replier"}).status.code, 0);
        ASSERT_EQ(skrim({"setup", "target"}).status.code, 0);
    }

    // The first argument is the perch being answered, the second the caller. The poll at the end
    // takes the reply, so the target's inbox is empty afterwards, while the replier's inbox is
    // left for the caller to check.
    void expect_reply_reaches_target() {
        process::Output reply = skrim({"reply", "target", "replier"}, "reply body\n");
        EXPECT_EQ(reply.status.code, 0);
        EXPECT_TRUE(contains(reply.stderr_bytes, "REPLIED:target")) << reply.stderr_bytes;
        EXPECT_EQ(skrim({"poll", "target", "--once"}).stdout_bytes,
                  handed_over("replier", "reply body\n"));
    }
};

TEST_F(Reply, AnswersAWaitingMessageWithoutTakingIt) {
    ASSERT_EQ(skrim({"deliver", "replier", "target"}, "original message\n").status.code, 0);
    expect_reply_reaches_target();
    // The original is still waiting: replying does not count as having read it.
    EXPECT_EQ(inbox("replier").size(), 1u);
}

TEST_F(Reply, AnswersAMessageThatWasAlreadyHandedOver) {
    ASSERT_EQ(skrim({"deliver", "replier", "target"}, "original message\n").status.code, 0);
    ASSERT_EQ(skrim({"poll", "replier", "--once"}).status.code, 0);
    // Makes sure the message really has left the inbox, so that the reply cannot be allowed on the
    // strength of a waiting one.
    ASSERT_TRUE(inbox("replier").empty());
    expect_reply_reaches_target();
}

TEST_F(Reply, WithoutAMessageFromTheTargetNothingIsSent) {
    // The inbox is not empty, so the refusal has to depend on who sent the message and not on
    // whether there is one.
    ASSERT_EQ(skrim({"deliver", "replier", "someoneelse"}, "other\n").status.code, 0);
    process::Output reply = skrim({"reply", "target", "replier"}, "reply body\n");
    EXPECT_EQ(reply.status.code, 1);
    EXPECT_TRUE(contains(reply.stderr_bytes, "NO_MESSAGES:target")) << reply.stderr_bytes;
    EXPECT_TRUE(inbox("target").empty());
}

TEST_F(Reply, ToAPerchThatStoppedMeanwhile) {
    // The original message makes the reply permissible, so NO_MESSAGES is ruled out and the
    // stopped target is the only reason left to refuse.
    ASSERT_EQ(skrim({"deliver", "replier", "target"}, "original message\n").status.code, 0);
    ASSERT_EQ(skrim({"stop", "target"}).status.code, 0);
    process::Output reply = skrim({"reply", "target", "replier"}, "reply body\n");
    EXPECT_EQ(reply.status.code, 1);
    EXPECT_TRUE(contains(reply.stderr_bytes, "NO_PERCH:target")) << reply.stderr_bytes;
}

}  // namespace
}  // namespace skrim_test
