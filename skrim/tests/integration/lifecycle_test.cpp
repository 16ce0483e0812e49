#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;

unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

using Lifecycle = SkrimTest;

TEST_F(Lifecycle, SetupRegistersThePerchOwnedByItsCaller) {
    Finished setup = skrim({"setup", "testid"});
    ASSERT_EQ(setup.exit_code, 0) << setup.err;
    EXPECT_TRUE(contains(setup.err, "READY:testid")) << setup.err;
    EXPECT_EQ(setup.out, "");

    const std::regex record(R"(\{"skrim_id":"testid","pid":)" + std::to_string(::getpid()) +
                            R"(,"mode":"listen","started":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ",)"
                            R"("session_id":"","state":"listener"\})");
    std::string stored = read_file(home.perch("testid") / "info.json");
    EXPECT_TRUE(std::regex_match(stored, record)) << stored;
    EXPECT_TRUE(std::filesystem::exists(home.perch("testid") / "ready"));

    for (const auto& dir : {home.kiv(), home.kiv() / "skrimery", home.perch("testid"),
                            home.perch("testid") / "inbox"}) {
        EXPECT_EQ(mode_of(dir), 0700u) << dir;
    }
    for (const char* file : {"info.json", "ready"}) {
        EXPECT_EQ(mode_of(home.perch("testid") / file), 0600u) << file;
    }
}

TEST_F(Lifecycle, SetupStoresTheSessionIdOfTheEnvironment) {
    Invocation setup = home.skrim({"setup", "withsession"});
    setup.set_env.emplace_back("SKRIM_SESSION_ID", "session-42");
    ASSERT_EQ(run(setup).exit_code, 0);
    EXPECT_TRUE(contains(read_file(home.perch("withsession") / "info.json"),
                         R"("session_id":"session-42")"));
}

TEST_F(Lifecycle, ARecordThatCouldNotBeReadBackIsRefusedBeforeReady) {
    auto with_session = [&](std::vector<std::string> args, std::size_t length) {
        Invocation invocation = home.skrim(std::move(args));
        invocation.set_env.emplace_back("SKRIM_SESSION_ID", std::string(length, 's'));
        return run(invocation, 10s);
    };
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"setup", "mine"}, {"poll", "mine", "--setup"}}) {
        Finished refused = with_session(args, 70000);
        EXPECT_EQ(refused.exit_code, 1) << args[0];
        EXPECT_FALSE(contains(refused.err, "READY:")) << refused.err;
        EXPECT_TRUE(contains(refused.err, "SKRIM_SESSION_ID")) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(home.perch("mine"))) << args[0];
    }
    // Just below the bound it is stored, and read back like any other record.
    Finished fits = with_session({"setup", "mine"}, 60000);
    EXPECT_EQ(fits.exit_code, 0) << fits.err;
    EXPECT_EQ(skrim({"list"}).err, "ACTIVE:mine\n");
    EXPECT_EQ(skrim({"live", "signoff", "true", "mine"}).exit_code, 0);
}

TEST_F(Lifecycle, SetupAgainKeepsWaitingMessages) {
    ASSERT_EQ(skrim({"setup", "again"}).exit_code, 0);
    ASSERT_EQ(skrim({"deliver", "again", "peer"}, "kept\n").exit_code, 0);
    ASSERT_EQ(skrim({"setup", "again"}).exit_code, 0);
    ASSERT_EQ(skrim({"reboot", "again"}).exit_code, 0);
    Finished poll = skrim({"poll", "again", "--once"});
    EXPECT_EQ(poll.out, handed_over("peer", "kept\n"));
}

TEST_F(Lifecycle, StopRemovesThePerchAndItsSpool) {
    ASSERT_EQ(skrim({"setup", "gone"}).exit_code, 0);
    ASSERT_EQ(skrim({"deliver", "gone", "peer"}, "lost\n").exit_code, 0);
    Finished stop = skrim({"stop", "gone"});
    EXPECT_EQ(stop.exit_code, 0);
    EXPECT_TRUE(contains(stop.err, "STOPPED:gone")) << stop.err;
    EXPECT_FALSE(std::filesystem::exists(home.perch("gone")));

    Finished deliver = skrim({"deliver", "gone", "peer"}, "late\n");
    EXPECT_EQ(deliver.exit_code, 1);
    EXPECT_TRUE(contains(deliver.err, "NO_PERCH:gone")) << deliver.err;
}

TEST_F(Lifecycle, StopOfWhatIsNotThereSucceedsAndCreatesNothing) {
    for (int round = 0; round < 2; ++round) {
        Finished stop = skrim({"stop", "nosuchid"});
        EXPECT_EQ(stop.exit_code, 0);
        EXPECT_TRUE(contains(stop.err, "STOPPED:nosuchid")) << stop.err;
        Finished all = skrim({"stop", "--all"});
        EXPECT_EQ(all.exit_code, 0);
        EXPECT_TRUE(contains(all.err, "STOPPED:all")) << all.err;
    }
    EXPECT_FALSE(std::filesystem::exists(home.kiv()));
}

TEST_F(Lifecycle, StopAllStopsEveryPerch) {
    for (const char* id : {"one", "two", "three"}) {
        ASSERT_EQ(skrim({"setup", id}).exit_code, 0);
    }
    Finished all = skrim({"stop", "--all"});
    EXPECT_EQ(all.exit_code, 0);
    for (const char* token : {"STOPPED:one", "STOPPED:two", "STOPPED:three", "STOPPED:all"}) {
        EXPECT_TRUE(contains(all.err, token)) << all.err;
    }
    for (const std::string& entry : list_dir(home.kiv() / "skrimery")) {
        EXPECT_EQ(entry.front(), '.') << "perch left behind: " << entry;
    }
}

// One perch that cannot be stopped (here: a directory of another user, which skrim refuses to
// touch) must not keep the others alive, and the failure must say which perch and why.
TEST_F(Lifecycle, StopAllStopsWhatItCanAndReportsEachFailure) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a directory of another user needs root";
    }
    ASSERT_EQ(skrim({"setup", "bbb"}).exit_code, 0);
    ASSERT_EQ(skrim({"setup", "ccc"}).exit_code, 0);
    const std::filesystem::path foreign = home.perch("aaa");
    std::filesystem::create_directory(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);

    Finished all = skrim({"stop", "--all"});
    EXPECT_EQ(all.exit_code, 1) << all.err;
    EXPECT_TRUE(contains(all.err, "STOPPED:bbb")) << all.err;
    EXPECT_TRUE(contains(all.err, "STOPPED:ccc")) << all.err;
    EXPECT_TRUE(contains(all.err, "cannot stop aaa: refusing to use " + foreign.string() +
                                      ": it is owned by user 4242"))
        << all.err;
    EXPECT_FALSE(contains(all.err, "STOPPED:all")) << all.err;
    EXPECT_FALSE(std::filesystem::exists(home.perch("bbb")));
    EXPECT_FALSE(std::filesystem::exists(home.perch("ccc")));
    EXPECT_TRUE(std::filesystem::exists(foreign));

    // Once the obstacle is gone a later stop --all succeeds: nothing was left half stopped.
    std::filesystem::remove(foreign);
    ASSERT_EQ(skrim({"setup", "bbb"}).exit_code, 0);
    Finished again = skrim({"stop", "--all"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_TRUE(contains(again.err, "STOPPED:all")) << again.err;
}

TEST_F(Lifecycle, StopOfAnIdThatIsNoDirectorySaysSo) {
    ASSERT_EQ(skrim({"setup", "real"}).exit_code, 0);
    home.write_file(home.perch("plain"), "not a perch");
    Finished stop = skrim({"stop", "plain"});
    EXPECT_EQ(stop.exit_code, 1);
    EXPECT_TRUE(contains(stop.err, home.perch("plain").string() + ": it is not a directory"))
        << stop.err;
    EXPECT_FALSE(contains(stop.err, "STOPPED:plain")) << stop.err;
    EXPECT_TRUE(std::filesystem::exists(home.perch("plain")));
}

TEST_F(Lifecycle, InvalidIdsAreRefusedBeforeAnyPathIsTouched) {
    ASSERT_EQ(skrim({"setup", "victim"}).exit_code, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"setup", "../x"},
        {"setup", ".hidden"},
        {"setup", std::string(65, 'a')},
        {"stop", "../skrimery/victim"},
        {"stop", "a/b"},
        {"deliver", "../skrimery/victim", "peer"},
        {"deliver", "victim", "bad/sender"},
        {"send", "victim", ".."},
        {"reply", "victim", "../victim"},
        {"poll", "../victim", "--once"},
        {"reboot", "a b"},
        {"live", "commune", "../y"},
        {"live", "signoff", "true", "../z"},
        {"live", "psyche-download", "x/y"},
    };
    for (const auto& args : commands) {
        Finished refused = skrim(args, "body\n");
        EXPECT_EQ(refused.exit_code, 2) << args[0] << " " << args[1];
        EXPECT_TRUE(contains(refused.err, "invalid")) << refused.err;
        EXPECT_FALSE(contains(refused.err, "sage:")) << refused.err;
    }
    EXPECT_EQ(list_dir(home.kiv() / "skrimery"), (std::vector<std::string>{".locks", "victim"}));
    std::vector<std::string> perch_files = list_dir(home.perch("victim"));
    // Written by setup where pid namespaces exist.
    std::erase(perch_files, "owner-pid-namespace");
    EXPECT_EQ(perch_files, (std::vector<std::string>{"inbox", "info.json", "ready"}));
    EXPECT_TRUE(inbox("victim").empty());
    EXPECT_EQ(list_dir(home.path()), (std::vector<std::string>{".claude", ".kiv"}));
}

}  // namespace
}  // namespace skrim_test
