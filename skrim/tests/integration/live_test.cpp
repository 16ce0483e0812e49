#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using Live = SkrimTest;

TEST_F(Live, CommuneReachesEveryOtherOnlinePerch) {
    for (const char* id : {"communer", "peer1", "peer2", "quiet"}) {
        ASSERT_EQ(skrim({"setup", id}).exit_code, 0);
    }
    ASSERT_EQ(skrim({"live", "signoff", "true", "quiet"}).exit_code, 0);
    home.write_perch("dead", record_json("dead", dead_pid));

    Finished commune = skrim({"live", "commune", "communer"}, "my commune message");
    EXPECT_EQ(commune.exit_code, 0) << commune.err;
    EXPECT_FALSE(contains(commune.err, "Usage:")) << commune.err;
    EXPECT_TRUE(contains(commune.err, "COMMUNED:2")) << commune.err;
    for (const char* peer : {"peer1", "peer2"}) {
        EXPECT_EQ(skrim({"poll", peer, "--once"}).out,
                  handed_over("communer", "my commune message"));
    }
    for (const char* left_out : {"communer", "quiet", "dead"}) {
        EXPECT_TRUE(inbox(left_out).empty()) << left_out;
    }
}

TEST_F(Live, CommuneGoesOnPastATargetItCannotReach) {
    for (const char* id : {"communer", "broken", "reached"}) {
        ASSERT_EQ(skrim({"setup", id}).exit_code, 0);
    }
    // The perch lock of one target cannot be opened: its delivery fails.
    std::filesystem::path lock = home.kiv() / "skrimery" / ".locks" / "broken.lock";
    std::filesystem::remove(lock);
    std::filesystem::create_symlink("/nonexistent", lock);

    Finished commune = skrim({"live", "commune", "communer"}, "to all\n");
    EXPECT_EQ(commune.exit_code, 1);
    EXPECT_TRUE(contains(commune.err, "skrim: cannot send to broken: ")) << commune.err;
    EXPECT_TRUE(contains(commune.err, "SENT:reached\n")) << commune.err;
    EXPECT_TRUE(contains(commune.err, "COMMUNED:1")) << commune.err;
    EXPECT_EQ(skrim({"poll", "reached", "--once"}).out, handed_over("communer", "to all\n"));
}

TEST_F(Live, APerchWhosePollLockCannotBeOpenedIsTakenAsInUse) {
    for (const char* id : {"communer", "unsure", "reached"}) {
        ASSERT_EQ(skrim({"setup", id}).exit_code, 0);
    }
    home.write_perch("gone", record_json("gone", dead_pid));
    std::filesystem::create_symlink("/nonexistent",
                                    home.kiv() / "skrimery" / ".locks" / "gone.poll");

    Finished list = skrim({"list"});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    for (const char* id : {"communer", "gone", "reached", "unsure"}) {
        EXPECT_TRUE(contains(list.err, std::string("ACTIVE:") + id + "\n")) << list.err;
    }
    EXPECT_TRUE(contains(list.err, "gone.poll")) << list.err;
    Finished commune = skrim({"live", "commune", "communer"}, "hi\n");
    EXPECT_EQ(commune.exit_code, 0) << commune.err;
    EXPECT_TRUE(contains(commune.err, "COMMUNED:3")) << commune.err;
    EXPECT_EQ(skrim({"cleanup-session"}).exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(home.perch("gone")));
}

TEST_F(Live, CommuneFromAnUnknownPerchIsRefusedWithoutUsageText) {
    Finished commune = skrim({"live", "commune", "hello"}, "world");
    EXPECT_EQ(commune.exit_code, 1);
    EXPECT_TRUE(contains(commune.err, "NO_PERCH:hello")) << commune.err;
    EXPECT_FALSE(contains(commune.err, "Usage:") || contains(commune.err, "usage:")) << commune.err;
}

TEST_F(Live, PsycheDownloadShowsRecordAndWaitingMessagesWithoutTakingThem) {
    ASSERT_EQ(skrim({"setup", "me"}).exit_code, 0);
    ASSERT_EQ(skrim({"deliver", "me", "a"}, "one\n").exit_code, 0);
    ASSERT_EQ(skrim({"send", "me", "b", "--deferred"}, "two").exit_code, 0);

    Finished download = skrim({"live", "psyche-download", "me"});
    EXPECT_EQ(download.exit_code, 0) << download.err;
    EXPECT_EQ(download.out, read_file(home.perch("me") / "info.json") + "\n" +
                                handed_over("a", "one\n") + handed_over("b", "two"));
    EXPECT_EQ(inbox("me").size(), 2u);

    Finished unknown = skrim({"live", "psyche-download", "nobody"});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_TRUE(contains(unknown.err, "NO_PERCH:nobody")) << unknown.err;
}

TEST_F(Live, SignoffSwitchesTheStateOfTheRecord) {
    ASSERT_EQ(skrim({"setup", "me"}).exit_code, 0);
    const auto record = home.perch("me") / "info.json";

    ASSERT_EQ(skrim({"live", "signoff", "true", "me"}).exit_code, 0);
    EXPECT_TRUE(contains(read_file(record), R"("state":"signed-off"})")) << read_file(record);
    ASSERT_EQ(skrim({"live", "signoff", "false", "me"}).exit_code, 0);
    EXPECT_TRUE(contains(read_file(record), R"("state":"listener"})")) << read_file(record);

    Finished bad_flag = skrim({"live", "signoff", "maybe", "me"});
    EXPECT_EQ(bad_flag.exit_code, 2);
    EXPECT_TRUE(contains(bad_flag.err, "Usage:")) << bad_flag.err;

    Finished unknown = skrim({"live", "signoff", "true", "nobody"});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_TRUE(contains(unknown.err, "NO_PERCH:nobody")) << unknown.err;
}

}  // namespace
}  // namespace skrim_test
