// Shared behaviour that the tests bring about with symbolic links, which POSIX lets any user
// make: a lock file that cannot be opened, settings linked in from elsewhere.
#include <filesystem>

#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using PosixLinks = SkrimTest;

TEST_F(PosixLinks, CommuneGoesOnPastATargetItCannotReach) {
    // Three perches give two targets, as the sender does not get its own message: one delivery
    // must fail and the other must still arrive.
    for (const char* id : {"communer", "broken", "reached"}) {
        ASSERT_EQ(skrim({"setup", id}).status.code, 0);
    }
    // The perch lock of one target cannot be opened: its delivery fails.
    std::filesystem::path lock = home.kiv() / "skrimery" / ".locks" / "broken.lock";
    // create_symlink throws if the name is taken, so any lock file already there has to go first;
    // remove accepts a missing one.
    std::filesystem::remove(lock);
    std::filesystem::create_symlink("/nonexistent", lock);

    process::Output commune = skrim({"live", "commune", "communer"}, "to all\n");
    // One failed target is enough for exit code 1, even though the other was reached.
    EXPECT_EQ(commune.status.code, 1);
    EXPECT_TRUE(contains(commune.stderr_bytes, "skrim: cannot send to broken: "))
        << commune.stderr_bytes;
    EXPECT_TRUE(contains(commune.stderr_bytes, "SENT:reached\n")) << commune.stderr_bytes;
    // Only deliveries that succeeded are counted: of broken and reached, just reached, hence 1.
    EXPECT_TRUE(contains(commune.stderr_bytes, "COMMUNED:1")) << commune.stderr_bytes;
    EXPECT_EQ(skrim({"poll", "reached", "--once"}).stdout_bytes,
              handed_over("communer", "to all\n"));
}

TEST_F(PosixLinks, APerchWhosePollLockCannotBeOpenedIsTakenAsInUse) {
    for (const char* id : {"communer", "unsure", "reached"}) {
        ASSERT_EQ(skrim({"setup", id}).status.code, 0);
    }
    // The record names a process that cannot exist, so only the poll lock can make this perch
    // count as in use.
    home.write_perch("gone", perch_record("gone", dead_pid));
    // The setups above come first because the link needs an existing .locks directory.
    std::filesystem::create_symlink("/nonexistent",
                                    home.kiv() / "skrimery" / ".locks" / "gone.poll");

    process::Output list = skrim({"list"});
    EXPECT_EQ(list.status.code, 0) << list.stderr_bytes;
    for (const char* id : {"communer", "gone", "reached", "unsure"}) {
        EXPECT_TRUE(contains(list.stderr_bytes, std::string("ACTIVE:") + id + "\n"))
            << list.stderr_bytes;
    }
    EXPECT_TRUE(contains(list.stderr_bytes, "gone.poll")) << list.stderr_bytes;
    process::Output commune = skrim({"live", "commune", "communer"}, "hi\n");
    EXPECT_EQ(commune.status.code, 0) << commune.stderr_bytes;
    // The three are gone, reached and unsure; the sender is left out.
    EXPECT_TRUE(contains(commune.stderr_bytes, "COMMUNED:3")) << commune.stderr_bytes;
    EXPECT_EQ(skrim({"cleanup-session"}).status.code, 0);
    // With a poll lock that can be opened, cleanup-session removes a perch with such a record;
    // here doubt keeps it.
    EXPECT_TRUE(std::filesystem::exists(home.perch("gone")));
}

TEST_F(PosixLinks, LastUsedIsFoundThroughASymbolicLinkInTheUsersSettings) {
    ASSERT_EQ(skrim({"setup", "target"}).status.code, 0);
    ASSERT_EQ(skrim({"setup", "linked"}).status.code, 0);
    // Settings kept elsewhere and linked in, as dotfile managers do.
    home.write_file("dotfiles/LIVE_AGENT_IDS.json", R"({"ids":["linked"],"last_used":"linked"})");
    std::filesystem::remove(home.path() / ".claude" / "LIVE_AGENT_IDS.json");
    std::filesystem::create_symlink(home.path() / "dotfiles" / "LIVE_AGENT_IDS.json",
                                    home.path() / ".claude" / "LIVE_AGENT_IDS.json");

    // No sender is given, so it has to come from last_used, read through the link.
    process::Output sent = skrim({"send", "target"}, "via a link\n");
    ASSERT_EQ(sent.status.code, 0) << sent.stderr_bytes;
    // The reply line naming linked shows which sender was found.
    EXPECT_EQ(skrim({"poll", "target", "--once"}).stdout_bytes,
              handed_over("linked", "via a link\n"));
}

}  // namespace
}  // namespace skrim_test
