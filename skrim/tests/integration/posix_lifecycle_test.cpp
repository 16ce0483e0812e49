// Registration as POSIX shows it: modes, a directory of another user (root only), and an
// environment variable longer than Windows passes on (32,767 characters).
#include "foundation/files.hpp"
#include "posix_fixture.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;

using PosixLifecycle = SkrimTest;

TEST_F(PosixLifecycle, SetupMakesDirectoriesAndFilesPrivate) {
    ASSERT_EQ(skrim({"setup", "testid"}).status.code, 0);
    for (const auto& dir : {home.kiv(), home.kiv() / "skrimery", home.perch("testid"),
                            home.perch("testid") / "inbox"}) {
        EXPECT_EQ(mode_of(dir), 0700u) << dir;
    }
    for (const char* file : {"info.json", "ready"}) {
        EXPECT_EQ(mode_of(home.perch("testid") / file), 0600u) << file;
    }
}

// One perch that cannot be stopped (here: a directory of another user, which skrim refuses to
// touch) must not keep the others alive, and the failure must say which perch and why.
TEST_F(PosixLifecycle, StopAllStopsWhatItCanAndReportsEachFailure) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a directory of another user needs root";
    }
    ASSERT_EQ(skrim({"setup", "bbb"}).status.code, 0);
    ASSERT_EQ(skrim({"setup", "ccc"}).status.code, 0);
    const std::filesystem::path foreign = home.perch("aaa");
    std::filesystem::create_directory(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);

    process::Output all = skrim({"stop", "--all"});
    EXPECT_EQ(all.status.code, 1) << all.stderr_bytes;
    EXPECT_TRUE(contains(all.stderr_bytes, "STOPPED:bbb")) << all.stderr_bytes;
    EXPECT_TRUE(contains(all.stderr_bytes, "STOPPED:ccc")) << all.stderr_bytes;
    EXPECT_TRUE(contains(all.stderr_bytes, "cannot stop aaa: refusing to use " + foreign.string() +
                                               ": it is owned by user 4242"))
        << all.stderr_bytes;
    EXPECT_FALSE(contains(all.stderr_bytes, "STOPPED:all")) << all.stderr_bytes;
    EXPECT_FALSE(std::filesystem::exists(home.perch("bbb")));
    EXPECT_FALSE(std::filesystem::exists(home.perch("ccc")));
    EXPECT_TRUE(std::filesystem::exists(foreign));

    // Once the obstacle is gone a later stop --all succeeds: nothing was left half stopped.
    std::filesystem::remove(foreign);
    ASSERT_EQ(skrim({"setup", "bbb"}).status.code, 0);
    process::Output again = skrim({"stop", "--all"});
    EXPECT_EQ(again.status.code, 0) << again.stderr_bytes;
    EXPECT_TRUE(contains(again.stderr_bytes, "STOPPED:all")) << again.stderr_bytes;
}

// A trash that is not the caller's own is never gone through: what would go there is removed in
// place, and the command does what it says. Before, every stop failed, and cleanup-session
// removed nothing and said CLEANED:0 with exit 0.
TEST_F(PosixLifecycle, RemovalGoesOnWhereTheTrashIsNotTheCallersOwn) {
    struct BadTrash {
        const char* what;
        bool needs_root;
        void (*make)(const std::filesystem::path& trash, const std::filesystem::path& elsewhere);
    };
    const BadTrash bad_trashes[] = {
        {"another user's directory", true,
         [](const std::filesystem::path& trash, const std::filesystem::path&) {
             std::filesystem::create_directory(trash);
             ASSERT_EQ(::chown(trash.c_str(), other_user, other_user), 0);
         }},
        {"a symbolic link", false,
         [](const std::filesystem::path& trash, const std::filesystem::path& elsewhere) {
             std::filesystem::create_directory_symlink(elsewhere, trash);
         }},
        {"a file", false,
         [](const std::filesystem::path& trash, const std::filesystem::path&) {
             foundation::write_file(trash, "");
         }},
    };
    struct Removal {
        std::vector<std::string> command;
        std::vector<std::string> said;
    };
    const Removal removals[] = {
        {{"stop", "gone"}, {"STOPPED:gone"}},
        {{"stop", "--all"}, {"STOPPED:gone", "STOPPED:all"}},
        {{"cleanup-session"}, {"REMOVED:gone", "CLEANED:1"}},
    };
    for (const BadTrash& bad : bad_trashes) {
        if (bad.needs_root && ::geteuid() != 0) {
            continue;  // a directory of another user needs root
        }
        for (const Removal& removal : removals) {
            SCOPED_TRACE(std::string(bad.what) + ", " + removal.command[0]);
            TempHome fresh(SKRIM_UNDER_TEST);
            fresh.write_perch("gone", perch_record("gone", dead_pid));
            fresh.write_file(fresh.perch("gone") / "inbox" / message_file_name(1),
                             message_file("peer", "never read\n"));
            const std::filesystem::path trash = fresh.kiv() / "skrimery" / ".trash";
            const std::filesystem::path elsewhere = fresh.path() / "elsewhere";
            std::filesystem::create_directory(elsewhere);
            ASSERT_NO_FATAL_FAILURE(bad.make(trash, elsewhere));

            process::Output removed = ended(run(fresh.skrim(removal.command), 10s));
            EXPECT_EQ(removed.status.code, 0) << removed.stderr_bytes;
            for (const std::string& said : removal.said) {
                EXPECT_TRUE(contains(removed.stderr_bytes, said)) << removed.stderr_bytes;
            }
            EXPECT_TRUE(contains(removed.stderr_bytes, "refusing to use " + trash.string()))
                << removed.stderr_bytes;
            EXPECT_FALSE(std::filesystem::exists(fresh.perch("gone")));
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(trash)));
            EXPECT_EQ(list_dir(trash), std::vector<std::string>{}) << "something went through it";
        }
    }
}

TEST_F(PosixLifecycle, ARecordThatCouldNotBeReadBackIsRefusedBeforeReady) {
    auto with_session = [&](const std::vector<std::string>& args, std::size_t length) {
        process::Command invocation = home.skrim(args);
        invocation.env("SKRIM_SESSION_ID", std::string(length, 's'));
        return ended(run(invocation, 10s));
    };
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"setup", "mine"}, {"poll", "mine", "--setup"}}) {
        process::Output refused = with_session(args, 70000);
        EXPECT_EQ(refused.status.code, 1) << args[0];
        EXPECT_FALSE(contains(refused.stderr_bytes, "READY:")) << refused.stderr_bytes;
        EXPECT_TRUE(contains(refused.stderr_bytes, "SKRIM_SESSION_ID")) << refused.stderr_bytes;
        EXPECT_FALSE(std::filesystem::exists(home.perch("mine"))) << args[0];
    }
    // Just below the bound it is stored, and read back like any other record.
    process::Output fits = with_session({"setup", "mine"}, 60000);
    EXPECT_EQ(fits.status.code, 0) << fits.stderr_bytes;
    EXPECT_EQ(skrim({"list"}).stderr_bytes, "ACTIVE:mine\n");
    EXPECT_EQ(skrim({"live", "signoff", "true", "mine"}).status.code, 0);
}

}  // namespace
}  // namespace skrim_test
