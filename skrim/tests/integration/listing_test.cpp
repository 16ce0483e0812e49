#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using Listing = SkrimTest;

TEST_F(Listing, AnEmptyHomeHasNobodyOnline) {
    Finished list = skrim({"list"});
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_EQ(list.out, "");
    EXPECT_TRUE(contains(list.err, "No online listeners. Pass --all to include offline."))
        << list.err;
}

TEST_F(Listing, TerseNamesLivePerchesVerboseAddsCountAndRecord) {
    const std::string record = record_json("listone", ::getpid());
    home.write_perch("listone", record);

    Finished terse = skrim({"list"});
    EXPECT_EQ(terse.exit_code, 0);
    EXPECT_TRUE(contains(terse.err, "ACTIVE:listone")) << terse.err;
    EXPECT_FALSE(contains(terse.err, "pending=")) << terse.err;
    EXPECT_FALSE(contains(terse.err, "\"skrim_id\"")) << terse.err;
    EXPECT_FALSE(contains(terse.err, "No online listeners")) << terse.err;
    EXPECT_EQ(terse.out, "");

    Finished verbose = skrim({"list", "--verbose"});
    EXPECT_EQ(verbose.exit_code, 0);
    EXPECT_TRUE(contains(verbose.err, "ACTIVE:listone")) << verbose.err;
    EXPECT_TRUE(contains(verbose.err, "pending=0")) << verbose.err;
    EXPECT_TRUE(contains(verbose.err, record)) << verbose.err;
    EXPECT_EQ(verbose.out, "");

    ASSERT_EQ(skrim({"deliver", "listone", "a"}, "1").exit_code, 0);
    ASSERT_EQ(skrim({"send", "listone", "b", "--deferred"}, "2").exit_code, 0);
    EXPECT_TRUE(contains(skrim({"list", "--verbose"}).err, "pending=2"));
}

TEST_F(Listing, PerchesWithADeadOwnerOrABrokenRecordAreOffline) {
    home.write_perch("alive", record_json("alive", ::getpid()));
    home.write_perch("dead", record_json("dead", dead_pid));
    home.write_perch("broken", R"({"skrim_id":"broken","pid":)");
    home.write_perch("garbage", "\xff\xfe not json");
    home.write_perch("nopid", R"({"skrim_id":"nopid","extra":{"pid":1}})");
    std::filesystem::create_directories(home.perch("norecord") / "inbox");
    home.write_file(home.perch("norecord") / "ready", "");

    Finished list = skrim({"list"});
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_TRUE(contains(list.err, "ACTIVE:alive")) << list.err;
    EXPECT_FALSE(contains(list.err, "OFFLINE:")) << list.err;
    for (const char* id : {"dead", "broken", "garbage", "nopid", "norecord"}) {
        EXPECT_FALSE(contains(list.err, std::string("ACTIVE:") + id)) << list.err;
    }

    Finished all = skrim({"list", "--all", "--verbose"});
    EXPECT_EQ(all.exit_code, 0);
    for (const char* id : {"dead", "broken", "garbage", "nopid", "norecord"}) {
        EXPECT_TRUE(contains(all.err, std::string("OFFLINE:") + id)) << all.err;
    }
    EXPECT_EQ(all.out, "");
}

// A record is written by whoever can write the perch directory; its bytes must not be able to
// start a line of their own in the report, or they could forge a status such as ACTIVE:.
TEST_F(Listing, VerboseShowsRecordBytesEscapedNeverRaw) {
    home.write_perch("forger",
                     "{\"skrim_id\":\"forger\",\"x\":\"\nACTIVE:forged\r\x1b[2K\x7f\xff\"}");
    Finished all = skrim({"list", "--all", "--verbose"});
    EXPECT_EQ(all.exit_code, 0);
    EXPECT_TRUE(contains(all.err, "OFFLINE:forger")) << all.err;
    EXPECT_FALSE(contains(all.err, "\nACTIVE:forged")) << all.err;
    EXPECT_TRUE(contains(all.err, R"(\x0aACTIVE:forged\x0d\x1b[2K\x7f\xff")")) << all.err;
    EXPECT_TRUE(contains(all.err, R"({"skrim_id":"forger")")) << all.err;
}

TEST_F(Listing, OnlyOfflinePerchesWithoutAllGiveTheHint) {
    home.write_perch("dead", record_json("dead", dead_pid));
    Finished list = skrim({"list"});
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_TRUE(contains(list.err, "No online listeners. Pass --all to include offline."));
    EXPECT_FALSE(contains(list.err, "dead")) << list.err;
}

TEST_F(Listing, SessionResumeNamesNormalPerchesAndLeavesWorkersOut) {
    EXPECT_EQ(skrim({"session-resume"}).exit_code, 0);
    EXPECT_EQ(skrim({"session-resume"}).out, "");

    home.write_perch("testbird", record_json("testbird", 999999));
    home.write_perch("testbird-w1", record_json("testbird-w1", 999999, "working"));
    home.write_perch("helper", record_json("helper", 999999, "working"));
    home.write_perch("other-w12", record_json("other-w12", 999999));
    home.write_perch("normal", record_json("normal", 999999, "signed-off"));
    home.write_perch("unreadable", "nonsense");
    Finished resume = skrim({"session-resume"});
    EXPECT_EQ(resume.exit_code, 0);
    EXPECT_EQ(resume.out, "normal\ntestbird\nunreadable\n");
}

TEST_F(Listing, CleanupSessionRemovesPerchesWhoseOwnerIsGone) {
    EXPECT_EQ(skrim({"cleanup-session"}).exit_code, 0);

    home.write_perch("alive", record_json("alive", ::getpid()));
    home.write_perch("dead", record_json("dead", dead_pid));
    home.write_perch("broken", "{");
    Finished cleanup = skrim({"cleanup-session"});
    EXPECT_EQ(cleanup.exit_code, 0);
    EXPECT_TRUE(contains(cleanup.err, "dead")) << cleanup.err;
    EXPECT_TRUE(contains(cleanup.err, "broken")) << cleanup.err;
    EXPECT_FALSE(std::filesystem::exists(home.perch("dead")));
    EXPECT_FALSE(std::filesystem::exists(home.perch("broken")));
    EXPECT_TRUE(std::filesystem::exists(home.perch("alive") / "ready"));
}

}  // namespace
}  // namespace skrim_test
