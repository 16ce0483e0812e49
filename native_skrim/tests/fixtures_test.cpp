// The fixtures leave exactly the bytes and environment the scenarios rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "fixtures/checks.hpp"
#include "fixtures/make_perch.hpp"
#include "fixtures/skrim_cmd.hpp"
#include "fixtures/test_home.hpp"
#include "foundation/files.hpp"
#include "harness/failure.hpp"
#include "process/process_id.hpp"
#include "test_homes.hpp"

namespace native_skrim {
namespace {

namespace fs = std::filesystem;
using foundation::read_file;

// Paths are relative and use forward slashes on every platform, and the set makes the result
// independent of the order in which the directory is read. Directories are listed as well as
// files.
std::set<std::string> entries_below(const fs::path& root) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        found.insert(fs::relative(entry.path(), root).generic_string());
    }
    return found;
}

TEST(SettingsDocument, KeepsAPlainPathTwice) {
    EXPECT_EQ(test_homes::settings_document("/opt/bin/skrim"),
              R"({"env":{"SKRIM":"/opt/bin/skrim","LIVE":"/opt/bin/skrim live"},"hooks":{}})");
}

TEST(SettingsDocument, TurnsEveryBackslashIntoASlashWithoutEscaping) {
    // The raw string holds single backslashes: C:\tools\skrim.exe becomes C:/tools/skrim.exe in
    // both places, and " live" is added only in the second.
    EXPECT_EQ(
        test_homes::settings_document(R"(C:\tools\skrim.exe)"),
        R"({"env":{"SKRIM":"C:/tools/skrim.exe","LIVE":"C:/tools/skrim.exe live"},"hooks":{}})");
    EXPECT_EQ(test_homes::settings_document(R"(/odd "dir"/skrim)"),
              R"({"env":{"SKRIM":"/odd "dir"/skrim","LIVE":"/odd "dir"/skrim live"},"hooks":{}})");
}

TEST(TestHome, HoldsOnlyTheTwoClaudeFilesWithTheirExactBytes) {
    const TestHome home = test_home_for(R"(C:\bin\skrim)");
    // The whole set is compared, so an extra entry fails as a missing one does. The parentheses
    // keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(
        entries_below(home.path()),
        (std::set<std::string>{".claude", ".claude/LIVE_AGENT_IDS.json", ".claude/settings.json"}));
    EXPECT_EQ(read_file(home.path() / ".claude/settings.json"),
              R"({"env":{"SKRIM":"C:/bin/skrim","LIVE":"C:/bin/skrim live"},"hooks":{}})");
    const std::string ids = read_file(home.path() / ".claude/LIVE_AGENT_IDS.json");
    EXPECT_EQ(ids, R"({"ids":[],"last_used":""})");
    // 25 bytes is the text alone, with no line feed after it.
    EXPECT_EQ(ids.size(), 25U);
}

TEST(TestHome, IsNamedDotTmpAndSixAlphanumericsUnderTheTemporaryDirectory) {
    const TestHome home = test_home();
    const std::string name = home.path().filename().string();
    // Four characters for ".tmp" and six after it. It is an ASSERT because the substr calls below
    // rely on the length.
    ASSERT_EQ(name.size(), 10U);
    EXPECT_EQ(name.substr(0, 4), ".tmp");
    for (const char c : name.substr(4)) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    }
}

TEST(TestHome, IsGoneAfterAPassingAndAfterAFailingTest) {
    // The path is copied out because the home object is gone by the time it is checked.
    fs::path passed;
    {
        const TestHome home = test_home();
        passed = home.path();
        ASSERT_TRUE(fs::exists(passed));
    }
    EXPECT_FALSE(fs::exists(passed));

    fs::path failed;
    // The failure is thrown while the home is alive, so unwinding has to remove it. The extra file
    // makes sure that removal also copes with content the fixture did not create.
    EXPECT_THROW(
        {
            const TestHome home = test_home();
            failed = home.path();
            foundation::write_file(home.path() / "left-behind", "data");
            harness::fail("a check failed");
        },
        harness::TestFailure);
    // Shows that the home was made before the throw. An empty path does not exist either, so the
    // next check alone would prove nothing.
    EXPECT_FALSE(failed.empty());
    EXPECT_FALSE(fs::exists(failed));
}

TEST(MakePerch, WritesTheRecordInboxAndReadyMarker) {
    const TestHome home = test_home();
    make_perch(home.path(), "listone");

    const fs::path perch = home.path() / ".kiv/skrimery/listone";
    EXPECT_TRUE(fs::is_directory(perch / "inbox"));
    EXPECT_TRUE(fs::is_empty(perch / "inbox"));
    EXPECT_EQ(fs::file_size(perch / "ready"), 0U);
    // The pid is that of this test process, so the record names a process that is running. The
    // start time and session id are fixed, which allows an exact comparison.
    const std::string expected = R"({"skrim_id":"listone","pid":)" +
                                 std::to_string(process::current_process_id()) +
                                 R"(,"mode":"listen","started":"2026-01-01T00:00:00Z",)" +
                                 R"("session_id":"test-session","state":"listener"})";
    EXPECT_EQ(read_file(perch / "info.json"), expected);

    // A second call on the same perch must succeed and leave the same bytes: the record is
    // replaced, not appended to, and the marker stays empty.
    make_perch(home.path(), "listone");
    EXPECT_EQ(read_file(perch / "info.json"), expected);
    EXPECT_EQ(fs::file_size(perch / "ready"), 0U);
}

TEST(PerchRecord, MatchesTheHandWrittenWorkerRecord) {
    // The pid and state come from the caller here, while make_perch fills in its own process id
    // and "listener". The pid is written as a number, without quotes.
    EXPECT_EQ(perch_record("testbird-w1", 999999, "working"),
              R"({"skrim_id":"testbird-w1","pid":999999,"mode":"listen",)"
              R"("started":"2026-01-01T00:00:00Z","session_id":"test-session","state":"working"})");
}

TEST(MakePerch, FailsWithTheGenericReportWhenTheHomeIsUnusable) {
    const TestHome home = test_home();
    // A regular file takes the name .kiv, so the directories of the perch cannot be created below
    // it.
    foundation::write_file(home.path() / ".kiv", "a file where a directory belongs");
    try {
        make_perch(home.path(), "listone");
        // FAIL() records the failure and returns from the test; it does not throw, so the handler
        // below is not involved.
        FAIL() << "make_perch should fail";
    } catch (const harness::TestFailure& failure) {
        // rfind with position 0 can match only at the start, so this is a prefix test. The error
        // code and text that follow depend on the system.
        EXPECT_EQ(failure.report().rfind("operation returned an error: Os { code: ", 0), 0U)
            << failure.report();
    }
}

// This test binary binds skrim_executable() to a helper that prints its environment.
TEST(SkrimCmd, PointsHomeUserprofileAndKivHomeIntoTheIsolatedHome) {
    const TestHome home = test_home();
    const process::Output out = skrim_cmd(home.path()).run();
    // The added line feed lets the first variable match as well. Searching for "\nHOME=" and not
    // "HOME=" keeps KIV_HOME from passing for HOME, and the line feed after each path rules out a
    // longer value.
    const std::string env = "\n" + out.stdout_bytes;
    const std::string path = home.path().string();
    EXPECT_NE(env.find("\nHOME=" + path + "\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nUSERPROFILE=" + path + "\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nKIV_HOME=" + (home.path() / ".kiv").string() + "\n"), std::string::npos)
        << env;
    // Windows spells it Path.
    std::string upper = env;
    // Only the copy is changed; the path comparisons above need the original case. Upper-casing
    // turns Path into PATH, so one search serves both spellings.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_NE(upper.find("\nPATH="), std::string::npos) << "the rest is inherited: " << env;
}

}  // namespace
}  // namespace native_skrim
