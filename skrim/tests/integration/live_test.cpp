/*
 * Checks the live subcommands: commune sends one body to the other online perches, psyche-download
 * prints a record and its waiting messages, and signoff switches the state in the record. The
 * effects are read back through poll, the inbox or info.json. A well-formed id without a perch
 * gets code 1 and NO_PERCH, whereas a bad flag gets code 2 and the usage text.
 */
#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using Live = SkrimTest;

TEST_F(Live, CommuneReachesEveryOtherOnlinePerch) {
    for (const char* id : {"communer", "peer1", "peer2", "quiet"}) {
        ASSERT_EQ(skrim({"setup", id}).status.code, 0);
    }
    // quiet keeps its perch and its living owner, so only the signed-off state can exclude it.
    ASSERT_EQ(skrim({"live", "signoff", "true", "quiet"}).status.code, 0);
    home.write_perch("dead", perch_record("dead", dead_pid));

    process::Output commune = skrim({"live", "commune", "communer"}, "my commune message");
    EXPECT_EQ(commune.status.code, 0) << commune.stderr_bytes;
    EXPECT_FALSE(contains(commune.stderr_bytes, "Usage:")) << commune.stderr_bytes;
    // Of five perches the sender, the signed-off one and the one with a dead owner drop out, which
    // leaves 2.
    EXPECT_TRUE(contains(commune.stderr_bytes, "COMMUNED:2")) << commune.stderr_bytes;
    for (const char* peer : {"peer1", "peer2"}) {
        EXPECT_EQ(skrim({"poll", peer, "--once"}).stdout_bytes,
                  handed_over("communer", "my commune message"));
    }
    for (const char* left_out : {"communer", "quiet", "dead"}) {
        EXPECT_TRUE(inbox(left_out).empty()) << left_out;
    }
}

TEST_F(Live, CommuneFromAnUnknownPerchIsRefusedWithoutUsageText) {
    process::Output commune = skrim({"live", "commune", "hello"}, "world");
    EXPECT_EQ(commune.status.code, 1);
    EXPECT_TRUE(contains(commune.stderr_bytes, "NO_PERCH:hello")) << commune.stderr_bytes;
    EXPECT_FALSE(contains(commune.stderr_bytes, "Usage:") ||
                 contains(commune.stderr_bytes, "usage:"))
        << commune.stderr_bytes;
}

TEST_F(Live, PsycheDownloadShowsRecordAndWaitingMessagesWithoutTakingThem) {
    ASSERT_EQ(skrim({"setup", "me"}).status.code, 0);
    ASSERT_EQ(skrim({"deliver", "me", "a"}, "one\n").status.code, 0);
    ASSERT_EQ(skrim({"send", "me", "b", "--deferred"}, "two").status.code, 0);

    process::Output download = skrim({"live", "psyche-download", "me"});
    EXPECT_EQ(download.status.code, 0) << download.stderr_bytes;
    // The record comes first, ended by a newline, then the messages in the form poll hands over,
    // the deferred one included.
    EXPECT_EQ(download.stdout_bytes, read_file(home.perch("me") / "info.json") + "\n" +
                                         handed_over("a", "one\n") + handed_over("b", "two"));
    // Both messages are still waiting, where a poll would have taken them.
    EXPECT_EQ(inbox("me").size(), 2u);

    process::Output unknown = skrim({"live", "psyche-download", "nobody"});
    EXPECT_EQ(unknown.status.code, 1);
    EXPECT_TRUE(contains(unknown.stderr_bytes, "NO_PERCH:nobody")) << unknown.stderr_bytes;
}

TEST_F(Live, SignoffSwitchesTheStateOfTheRecord) {
    ASSERT_EQ(skrim({"setup", "me"}).status.code, 0);
    const auto record = home.perch("me") / "info.json";

    ASSERT_EQ(skrim({"live", "signoff", "true", "me"}).status.code, 0);
    EXPECT_TRUE(contains(read_file(record), R"("state":"signed-off")")) << read_file(record);
    // Signing back on restores "listener", the state that setup writes.
    ASSERT_EQ(skrim({"live", "signoff", "false", "me"}).status.code, 0);
    EXPECT_TRUE(contains(read_file(record), R"("state":"listener")")) << read_file(record);

    // The perch exists, so the refusal can only be due to the flag.
    process::Output bad_flag = skrim({"live", "signoff", "maybe", "me"});
    EXPECT_EQ(bad_flag.status.code, 2);
    EXPECT_TRUE(contains(bad_flag.stderr_bytes, "Usage:")) << bad_flag.stderr_bytes;

    process::Output unknown = skrim({"live", "signoff", "true", "nobody"});
    EXPECT_EQ(unknown.status.code, 1);
    EXPECT_TRUE(contains(unknown.stderr_bytes, "NO_PERCH:nobody")) << unknown.stderr_bytes;
}

}  // namespace
}  // namespace skrim_test
