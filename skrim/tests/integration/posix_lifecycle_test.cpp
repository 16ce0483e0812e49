// Registration as POSIX shows it: modes, a directory of another user (root only), and an
// environment variable longer than Windows passes on (32,767 characters).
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
