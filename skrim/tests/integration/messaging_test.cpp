#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using Messaging = SkrimTest;

TEST_F(Messaging, DeliverSpoolsTheBodyForThePoll) {
    ASSERT_EQ(skrim({"setup", "recvr"}).exit_code, 0);
    Finished deliver = skrim({"deliver", "recvr", "senderid"}, "hello world\n");
    EXPECT_EQ(deliver.exit_code, 0);
    EXPECT_TRUE(contains(deliver.err, "SENT:recvr")) << deliver.err;
    EXPECT_EQ(deliver.out, "");
    EXPECT_EQ(inbox("recvr").size(), 1u);

    EXPECT_EQ(skrim({"poll", "recvr", "--once"}).out, handed_over("senderid", "hello world\n"));
    EXPECT_TRUE(inbox("recvr").empty());
}

TEST_F(Messaging, DeliverToAMissingOrHalfMadePerchWritesNothing) {
    Finished missing = skrim({"deliver", "nosuchid", "fromid"}, "msg\n");
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_TRUE(contains(missing.err, "NO_PERCH:nosuchid")) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(home.kiv()));

    // A perch whose setup never finished has no `ready` marker.
    std::filesystem::create_directories(home.perch("half") / "inbox");
    Finished half = skrim({"send", "half", "fromid"}, "msg\n");
    EXPECT_EQ(half.exit_code, 1);
    EXPECT_TRUE(contains(half.err, "NO_PERCH:half")) << half.err;
    EXPECT_TRUE(inbox("half").empty());
}

TEST_F(Messaging, MissingCallerIdentityIsAResolutionErrorNotAUsageError) {
    ASSERT_EQ(skrim({"setup", "targetid"}).exit_code, 0);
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
        Finished refused = skrim(args, "body\n");
        EXPECT_EQ(refused.exit_code, 1) << args[0];
        EXPECT_TRUE(contains(refused.err, "Could not determine your perch")) << refused.err;
        EXPECT_FALSE(contains(refused.err, "Usage:") || contains(refused.err, "usage:"))
            << refused.err;
    }
    EXPECT_TRUE(contains(skrim({"deliver", "targetid"}, "x").err, "skrim send"));
    EXPECT_TRUE(inbox("targetid").empty());
}

TEST_F(Messaging, SenderIsResolvedFromTheSessionIdOfExactlyOnePerch) {
    Invocation setup_me = home.skrim({"setup", "me"});
    setup_me.set_env.emplace_back("SKRIM_SESSION_ID", "session-me");
    ASSERT_EQ(run(setup_me).exit_code, 0);
    ASSERT_EQ(skrim({"setup", "target"}).exit_code, 0);

    Invocation send = home.skrim({"send", "target"}, "from my session\n");
    send.set_env.emplace_back("SKRIM_SESSION_ID", "session-me");
    Finished sent = run(send);
    ASSERT_EQ(sent.exit_code, 0) << sent.err;
    EXPECT_EQ(skrim({"poll", "target", "--once"}).out, handed_over("me", "from my session\n"));

    // A second perch of the same session makes the session ambiguous.
    Invocation setup_twin = home.skrim({"setup", "twin"});
    setup_twin.set_env.emplace_back("SKRIM_SESSION_ID", "session-me");
    ASSERT_EQ(run(setup_twin).exit_code, 0);
    Finished ambiguous = run(send);
    EXPECT_EQ(ambiguous.exit_code, 1);
    EXPECT_TRUE(contains(ambiguous.err, "Could not determine your perch")) << ambiguous.err;
}

TEST_F(Messaging, SenderIsResolvedFromLastUsedWhenItIsRegistered) {
    ASSERT_EQ(skrim({"setup", "target"}).exit_code, 0);
    home.write_file(".claude/LIVE_AGENT_IDS.json", R"({"ids":["lastone"],"last_used":"lastone"})");
    Finished unregistered = skrim({"send", "target"}, "x\n");
    EXPECT_EQ(unregistered.exit_code, 1);
    EXPECT_TRUE(contains(unregistered.err, "Could not determine your perch"));

    ASSERT_EQ(skrim({"setup", "lastone"}).exit_code, 0);
    Finished sent = skrim({"send", "target"}, "via last used\n");
    ASSERT_EQ(sent.exit_code, 0) << sent.err;
    EXPECT_EQ(skrim({"poll", "target", "--once"}).out, handed_over("lastone", "via last used\n"));
}

TEST_F(Messaging, LastUsedIsFoundThroughASymbolicLinkInTheUsersSettings) {
    ASSERT_EQ(skrim({"setup", "target"}).exit_code, 0);
    ASSERT_EQ(skrim({"setup", "linked"}).exit_code, 0);
    // Settings kept elsewhere and linked in, as dotfile managers do.
    home.write_file("dotfiles/LIVE_AGENT_IDS.json", R"({"ids":["linked"],"last_used":"linked"})");
    std::filesystem::remove(home.path() / ".claude" / "LIVE_AGENT_IDS.json");
    std::filesystem::create_symlink(home.path() / "dotfiles" / "LIVE_AGENT_IDS.json",
                                    home.path() / ".claude" / "LIVE_AGENT_IDS.json");

    Finished sent = skrim({"send", "target"}, "via a link\n");
    ASSERT_EQ(sent.exit_code, 0) << sent.err;
    EXPECT_EQ(skrim({"poll", "target", "--once"}).out, handed_over("linked", "via a link\n"));
}

class Reply : public SkrimTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(skrim({"setup", "replier"}).exit_code, 0);
        ASSERT_EQ(skrim({"setup", "target"}).exit_code, 0);
    }

    void expect_reply_reaches_target() {
        Finished reply = skrim({"reply", "target", "replier"}, "reply body\n");
        EXPECT_EQ(reply.exit_code, 0);
        EXPECT_TRUE(contains(reply.err, "REPLIED:target")) << reply.err;
        EXPECT_EQ(skrim({"poll", "target", "--once"}).out, handed_over("replier", "reply body\n"));
    }
};

TEST_F(Reply, AnswersAWaitingMessageWithoutTakingIt) {
    ASSERT_EQ(skrim({"deliver", "replier", "target"}, "original message\n").exit_code, 0);
    expect_reply_reaches_target();
    EXPECT_EQ(inbox("replier").size(), 1u);
}

TEST_F(Reply, AnswersAMessageThatWasAlreadyHandedOver) {
    ASSERT_EQ(skrim({"deliver", "replier", "target"}, "original message\n").exit_code, 0);
    ASSERT_EQ(skrim({"poll", "replier", "--once"}).exit_code, 0);
    ASSERT_TRUE(inbox("replier").empty());
    expect_reply_reaches_target();
}

TEST_F(Reply, WithoutAMessageFromTheTargetNothingIsSent) {
    ASSERT_EQ(skrim({"deliver", "replier", "someoneelse"}, "other\n").exit_code, 0);
    Finished reply = skrim({"reply", "target", "replier"}, "reply body\n");
    EXPECT_EQ(reply.exit_code, 1);
    EXPECT_TRUE(contains(reply.err, "NO_MESSAGES:target")) << reply.err;
    EXPECT_TRUE(inbox("target").empty());
}

TEST_F(Reply, ToAPerchThatStoppedMeanwhile) {
    ASSERT_EQ(skrim({"deliver", "replier", "target"}, "original message\n").exit_code, 0);
    ASSERT_EQ(skrim({"stop", "target"}).exit_code, 0);
    Finished reply = skrim({"reply", "target", "replier"}, "reply body\n");
    EXPECT_EQ(reply.exit_code, 1);
    EXPECT_TRUE(contains(reply.err, "NO_PERCH:target")) << reply.err;
}

}  // namespace
}  // namespace skrim_test
