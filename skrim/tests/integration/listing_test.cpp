/*
 * Checks the commands that look at perches as a group: list, session-resume and cleanup-session.
 * Tests plant perches by writing their records directly, which allows dead owners, torn JSON and
 * worker names, and then compare what a command reports or removes. For list and cleanup-session
 * the owner's pid decides, with own_pid() as a living owner and dead_pid as one that is gone. list
 * reports on stderr and keeps stdout empty, while session-resume prints its names on stdout.
 */
#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using Listing = SkrimTest;

// Having nobody to list is a success with a hint, not an error.
TEST_F(Listing, AnEmptyHomeHasNobodyOnline) {
    process::Output list = skrim({"list"});
    EXPECT_EQ(list.status.code, 0);
    EXPECT_EQ(list.stdout_bytes, "");
    EXPECT_TRUE(contains(list.stderr_bytes, "No online listeners. Pass --all to include offline."))
        << list.stderr_bytes;
}

TEST_F(Listing, TerseNamesLivePerchesVerboseAddsCountAndRecord) {
    const std::string record = perch_record("listone", own_pid());
    home.write_perch("listone", record);

    process::Output terse = skrim({"list"});
    EXPECT_EQ(terse.status.code, 0);
    EXPECT_TRUE(contains(terse.stderr_bytes, "ACTIVE:listone")) << terse.stderr_bytes;
    EXPECT_FALSE(contains(terse.stderr_bytes, "pending=")) << terse.stderr_bytes;
    EXPECT_FALSE(contains(terse.stderr_bytes, "\"skrim_id\"")) << terse.stderr_bytes;
    EXPECT_FALSE(contains(terse.stderr_bytes, "No online listeners")) << terse.stderr_bytes;
    EXPECT_EQ(terse.stdout_bytes, "");

    process::Output verbose = skrim({"list", "--verbose"});
    EXPECT_EQ(verbose.status.code, 0);
    EXPECT_TRUE(contains(verbose.stderr_bytes, "ACTIVE:listone")) << verbose.stderr_bytes;
    EXPECT_TRUE(contains(verbose.stderr_bytes, "pending=0")) << verbose.stderr_bytes;
    // A record of plain printable text comes through unchanged; the test of escaped bytes further
    // down covers the rest.
    EXPECT_TRUE(contains(verbose.stderr_bytes, record)) << verbose.stderr_bytes;
    EXPECT_EQ(verbose.stdout_bytes, "");

    // Deferred messages count as pending too: one delivered and one deferred make 2.
    ASSERT_EQ(skrim({"deliver", "listone", "a"}, "1").status.code, 0);
    ASSERT_EQ(skrim({"send", "listone", "b", "--deferred"}, "2").status.code, 0);
    EXPECT_TRUE(contains(skrim({"list", "--verbose"}).stderr_bytes, "pending=2"));
}

TEST_F(Listing, PerchesWithADeadOwnerOrABrokenRecordAreOffline) {
    home.write_perch("alive", perch_record("alive", own_pid()));
    home.write_perch("dead", perch_record("dead", dead_pid));
    // The record breaks off just where the pid would follow, as after an interrupted write.
    home.write_perch("broken", R"({"skrim_id":"broken","pid":)");
    home.write_perch("garbage", "\xff\xfe not json");
    // The only pid is nested under "extra" and must not be taken for the owner's. A plain text
    // search for "pid": would find 1, which on Linux is a running process.
    home.write_perch("nopid", R"({"skrim_id":"nopid","extra":{"pid":1}})");
    // Here inbox and ready exist but info.json does not, so the ready file alone must not make a
    // perch count as live.
    std::filesystem::create_directories(home.perch("norecord") / "inbox");
    home.write_file(home.perch("norecord") / "ready", "");

    process::Output list = skrim({"list"});
    EXPECT_EQ(list.status.code, 0);
    EXPECT_TRUE(contains(list.stderr_bytes, "ACTIVE:alive")) << list.stderr_bytes;
    EXPECT_FALSE(contains(list.stderr_bytes, "OFFLINE:")) << list.stderr_bytes;
    for (const char* id : {"dead", "broken", "garbage", "nopid", "norecord"}) {
        EXPECT_FALSE(contains(list.stderr_bytes, std::string("ACTIVE:") + id)) << list.stderr_bytes;
    }

    process::Output all = skrim({"list", "--all", "--verbose"});
    EXPECT_EQ(all.status.code, 0);
    for (const char* id : {"dead", "broken", "garbage", "nopid", "norecord"}) {
        EXPECT_TRUE(contains(all.stderr_bytes, std::string("OFFLINE:") + id)) << all.stderr_bytes;
    }
    EXPECT_EQ(all.stdout_bytes, "");
}

// A record is written by whoever can write the perch directory; its bytes must not be able to
// start a line of their own in the report, or they could forge a status such as ACTIVE:.
TEST_F(Listing, VerboseShowsRecordBytesEscapedNeverRaw) {
    home.write_perch("forger",
                     "{\"skrim_id\":\"forger\",\"x\":\"\nACTIVE:forged\r\x1b[2K\x7f\xff\"}");
    // The planted record has no pid, so the perch is offline and needs --all to be shown.
    process::Output all = skrim({"list", "--all", "--verbose"});
    EXPECT_EQ(all.status.code, 0);
    EXPECT_TRUE(contains(all.stderr_bytes, "OFFLINE:forger")) << all.stderr_bytes;
    // The text itself may appear, but not at the start of a line, where a reader would take it for
    // a status.
    EXPECT_FALSE(contains(all.stderr_bytes, "\nACTIVE:forged")) << all.stderr_bytes;
    // The raw literal expects visible backslashes: the newline byte comes out as the four
    // characters \x0a, and 0xff, which is not valid UTF-8, is escaped the same way.
    EXPECT_TRUE(contains(all.stderr_bytes, R"(\x0aACTIVE:forged\x0d\x1b[2K\x7f\xff")"))
        << all.stderr_bytes;
    EXPECT_TRUE(contains(all.stderr_bytes, R"({"skrim_id":"forger")")) << all.stderr_bytes;
}

TEST_F(Listing, OnlyOfflinePerchesWithoutAllGiveTheHint) {
    home.write_perch("dead", perch_record("dead", dead_pid));
    process::Output list = skrim({"list"});
    EXPECT_EQ(list.status.code, 0);
    EXPECT_TRUE(contains(list.stderr_bytes, "No online listeners. Pass --all to include offline."));
    // The hint must not name the offline perch either.
    EXPECT_FALSE(contains(list.stderr_bytes, "dead")) << list.stderr_bytes;
}

TEST_F(Listing, SessionResumeNamesNormalPerchesAndLeavesWorkersOut) {
    EXPECT_EQ(skrim({"session-resume"}).status.code, 0);
    EXPECT_EQ(skrim({"session-resume"}).stdout_bytes, "");

    // All records but the unreadable one share one pid, so only name and state can tell them
    // apart. testbird-w1 is left out on both counts, helper for its state "working" alone, and
    // other-w12 for its name alone. A signed-off perch stays in, as does one whose record cannot
    // be read.
    home.write_perch("testbird", perch_record("testbird", 999999));
    home.write_perch("testbird-w1", perch_record("testbird-w1", 999999, "working"));
    home.write_perch("helper", perch_record("helper", 999999, "working"));
    home.write_perch("other-w12", perch_record("other-w12", 999999));
    home.write_perch("normal", perch_record("normal", 999999, "signed-off"));
    home.write_perch("unreadable", "nonsense");
    process::Output resume = skrim({"session-resume"});
    EXPECT_EQ(resume.status.code, 0);
    // The names come sorted, not in the order in which they were planted.
    EXPECT_EQ(resume.stdout_bytes, "normal\ntestbird\nunreadable\n");
}

TEST_F(Listing, CleanupSessionRemovesPerchesWhoseOwnerIsGone) {
    EXPECT_EQ(skrim({"cleanup-session"}).status.code, 0);

    home.write_perch("alive", perch_record("alive", own_pid()));
    home.write_perch("dead", perch_record("dead", dead_pid));
    // No owner can be read from this record, so the perch is treated like one whose owner has
    // died.
    home.write_perch("broken", "{");
    process::Output cleanup = skrim({"cleanup-session"});
    EXPECT_EQ(cleanup.status.code, 0);
    EXPECT_TRUE(contains(cleanup.stderr_bytes, "dead")) << cleanup.stderr_bytes;
    EXPECT_TRUE(contains(cleanup.stderr_bytes, "broken")) << cleanup.stderr_bytes;
    EXPECT_FALSE(std::filesystem::exists(home.perch("dead")));
    EXPECT_FALSE(std::filesystem::exists(home.perch("broken")));
    EXPECT_TRUE(std::filesystem::exists(home.perch("alive") / "ready"));
}

}  // namespace
}  // namespace skrim_test
