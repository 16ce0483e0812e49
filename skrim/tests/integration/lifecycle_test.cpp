/*
 * Runs skrim as a separate process and follows a perch, the directory that belongs to an id, from
 * setup through use to stop. A test passes arguments and stdin to the command, then judges the
 * exit code, the stderr tokens such as READY: and STOPPED:, and what lies on disk afterwards.
 * Order matters inside a test: a perch has to be set up before anything can be delivered to it,
 * and a closing poll --once shows what its inbox still held. Exit code 1 answers a perch that
 * cannot be used, 2 an id refused for its form.
 */
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Lifecycle = SkrimTest;

// The record has to name the test process, which called setup, and not setup itself: that process
// has ended by the time the record is read, so its pid would mark a dead owner.
TEST_F(Lifecycle, SetupRegistersThePerchOwnedByItsCaller) {
    process::Output setup = skrim({"setup", "testid"});
    ASSERT_EQ(setup.status.code, 0) << setup.stderr_bytes;
    EXPECT_TRUE(contains(setup.stderr_bytes, "READY:testid")) << setup.stderr_bytes;
    // Status goes to stderr; stdout is left to output a caller consumes, such as the messages of
    // poll.
    EXPECT_EQ(setup.stdout_bytes, "");

    // The owner's start follows where the system tells it (Windows), to tell a reused pid apart.
    const std::regex record(R"(\{"skrim_id":"testid","pid":)" + std::to_string(own_pid()) +
                            R"(,"mode":"listen","started":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ",)"
                            R"("session_id":"","state":"listener"(,"pid_started":\d+)?\})");
    std::string stored = read_file(home.perch("testid") / "info.json");
    // regex_match must cover the whole file, so an extra field, another field order or a trailing
    // newline fails here, where a search would let it pass.
    EXPECT_TRUE(std::regex_match(stored, record)) << stored;
    EXPECT_TRUE(std::filesystem::exists(home.perch("testid") / "ready"));
}

TEST_F(Lifecycle, SetupStoresTheSessionIdOfTheEnvironment) {
    // Built as a Command so that the variable can be added before the start; the test above covers
    // the empty session_id.
    process::Command setup = home.skrim({"setup", "withsession"});
    setup.env("SKRIM_SESSION_ID", "session-42");
    ASSERT_EQ(run(setup).output.status.code, 0);
    EXPECT_TRUE(contains(read_file(home.perch("withsession") / "info.json"),
                         R"("session_id":"session-42")"));
}

// A data directory named with a trailing separator is that directory, whether or not it exists
// yet. Before, a missing one was refused: "it names no directory of its own".
TEST_F(Lifecycle, ADataDirectoryNamedWithATrailingSlashIsUsedWhetherOrNotItExists) {
    for (const char* tail : {"/", "//", "/./"}) {
        SCOPED_TRACE(tail);
        // A new home for each tail: setup meets a data directory that does not exist yet, while
        // deliver and poll then meet the one it made, which covers both halves of the test's name.
        TempHome fresh(SKRIM_UNDER_TEST);
        // The tail is appended to the finished string, so that KIV_HOME carries it exactly as
        // written.
        const std::string data = (fresh.path() / "data" / "kiv").string() + tail;
        auto with_data = [&](const std::vector<std::string>& args, std::string body = {}) {
            process::Command command = fresh.skrim(args, std::move(body));
            command.env("KIV_HOME", data);
            return ended(run(command, 10s));
        };
        process::Output setup = with_data({"setup", "hub"});
        EXPECT_EQ(setup.status.code, 0) << setup.stderr_bytes;
        EXPECT_EQ(with_data({"deliver", "hub", "peer"}, "there\n").status.code, 0);
        EXPECT_EQ(with_data({"poll", "hub", "--once"}).stdout_bytes,
                  handed_over("peer", "there\n"));
        // Looked up without the tail: deliver and poll would also agree with each other in a wrong
        // directory, so only the literal path shows that the right one was used.
        EXPECT_TRUE(
            std::filesystem::exists(fresh.path() / "data" / "kiv" / "skrimery" / "hub" / "ready"));
    }
}

// The variables are UTF-8, and the directory they name is that very directory, in any script:
// `~/.claude/LIVE_AGENT_IDS.json` included. Before, Windows read each byte as a character
// (José became JosÃ©).
TEST_F(Lifecycle, AHomeNamedInAnyScriptIsThatVeryDirectory) {
    struct Case {
        // char8_t makes fs::path read the literal as UTF-8 whatever the platform's narrow encoding
        // is.
        const char8_t* folder;
        std::vector<std::string> variables;  // set to the folder; the others are removed
        const char* data;                    // the data directory, below the folder
    };
    // KIV_HOME names the data directory itself, so nothing is added below it; HOME and USERPROFILE
    // name its parent, hence .kiv. The folder names hold characters of two, three and four UTF-8
    // bytes, the last one a surrogate pair in UTF-16, and one name has a space.
    const Case cases[] = {
        {u8"Jos\u00E9", {"KIV_HOME"}, ""},
        {u8"\u674E", {"HOME", "USERPROFILE"}, ".kiv"},
        {u8"\U0001F600 \u00FC", {"USERPROFILE"}, ".kiv"},
    };
    for (const Case& c : cases) {
        const fs::path folder = home.path() / fs::path(c.folder);
        SCOPED_TRACE(folder.string());
        auto with_folder = [&](const std::vector<std::string>& args, std::string body = {}) {
            process::Command command = home.skrim(args, std::move(body));
            // All three are removed before the case sets its own, so that a value already on the
            // command cannot decide where the data goes.
            for (const char* name : {"KIV_HOME", "HOME", "USERPROFILE"}) {
                command.env_remove(name);
            }
            for (const std::string& name : c.variables) {
                command.env(name, folder.string());
            }
            return ended(run(command, 10s));
        };
        home.write_file(fs::path(c.folder) / ".claude" / "LIVE_AGENT_IDS.json",
                        R"({"ids":["me"],"last_used":"me"})");
        ASSERT_EQ(with_folder({"setup", "hub"}).status.code, 0);
        ASSERT_EQ(with_folder({"setup", "me"}).status.code, 0);
        // With an empty data, folder / "" merely adds a separator, so the path becomes
        // folder/skrimery/hub/ready.
        EXPECT_TRUE(fs::exists(folder / c.data / "skrimery" / "hub" / "ready"));
        // The caller is found through the folder's own LIVE_AGENT_IDS.json (KIV_HOME alone names
        // no home: there the explicit sender).
        const bool has_home = c.variables != std::vector<std::string>{"KIV_HOME"};
        process::Output sent = has_home ? with_folder({"send", "hub"}, "hello\n")
                                        : with_folder({"send", "hub", "me"}, "hello\n");
        EXPECT_EQ(sent.status.code, 0) << sent.stderr_bytes;
        // In the cases with a home no sender was given, so "me" can only have come from the
        // LIVE_AGENT_IDS.json in that folder.
        EXPECT_EQ(with_folder({"poll", "hub", "--once"}).stdout_bytes,
                  handed_over("me", "hello\n"));
    }
    // Nothing was made under another spelling of a folder.
    std::vector<std::string> expected = {".claude"};
    for (const Case& c : cases) {
        expected.push_back(fs::path(c.folder).string());
    }
    // The comparison is by position, so the names are sorted as the listing is expected to be.
    // There is no .kiv among them: each command had to put its data under the folder it was given.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list_dir(home.path()), expected);
}

// The message is delivered between two setups and also has to outlast a reboot. The whole stdout
// is compared, so a second copy fails as surely as a lost one.
TEST_F(Lifecycle, SetupAgainKeepsWaitingMessages) {
    ASSERT_EQ(skrim({"setup", "again"}).status.code, 0);
    ASSERT_EQ(skrim({"deliver", "again", "peer"}, "kept\n").status.code, 0);
    ASSERT_EQ(skrim({"setup", "again"}).status.code, 0);
    ASSERT_EQ(skrim({"reboot", "again"}).status.code, 0);
    process::Output poll = skrim({"poll", "again", "--once"});
    EXPECT_EQ(poll.stdout_bytes, handed_over("peer", "kept\n"));
}

TEST_F(Lifecycle, StopRemovesThePerchAndItsSpool) {
    ASSERT_EQ(skrim({"setup", "gone"}).status.code, 0);
    // A waiting message makes stop remove a perch that is not empty.
    ASSERT_EQ(skrim({"deliver", "gone", "peer"}, "lost\n").status.code, 0);
    process::Output stop = skrim({"stop", "gone"});
    EXPECT_EQ(stop.status.code, 0);
    EXPECT_TRUE(contains(stop.stderr_bytes, "STOPPED:gone")) << stop.stderr_bytes;
    EXPECT_FALSE(std::filesystem::exists(home.perch("gone")));

    // Once the perch is gone a sender has to be told so, with code 1, and not believe the message
    // was delivered.
    process::Output deliver = skrim({"deliver", "gone", "peer"}, "late\n");
    EXPECT_EQ(deliver.status.code, 1);
    EXPECT_TRUE(contains(deliver.stderr_bytes, "NO_PERCH:gone")) << deliver.stderr_bytes;
}

TEST_F(Lifecycle, StopOfWhatIsNotThereSucceedsAndCreatesNothing) {
    // The second round shows that the first left nothing behind that changes the answer.
    for (int round = 0; round < 2; ++round) {
        process::Output stop = skrim({"stop", "nosuchid"});
        EXPECT_EQ(stop.status.code, 0);
        EXPECT_TRUE(contains(stop.stderr_bytes, "STOPPED:nosuchid")) << stop.stderr_bytes;
        process::Output all = skrim({"stop", "--all"});
        EXPECT_EQ(all.status.code, 0);
        EXPECT_TRUE(contains(all.stderr_bytes, "STOPPED:all")) << all.stderr_bytes;
    }
    // Not even the data directory may appear, although setup leaves a .locks directory inside it.
    EXPECT_FALSE(std::filesystem::exists(home.kiv()));
}

TEST_F(Lifecycle, StopAllStopsEveryPerch) {
    for (const char* id : {"one", "two", "three"}) {
        ASSERT_EQ(skrim({"setup", id}).status.code, 0);
    }
    process::Output all = skrim({"stop", "--all"});
    EXPECT_EQ(all.status.code, 0);
    for (const char* token : {"STOPPED:one", "STOPPED:two", "STOPPED:three", "STOPPED:all"}) {
        EXPECT_TRUE(contains(all.stderr_bytes, token)) << all.stderr_bytes;
    }
    // Names with a leading dot, such as .locks, are not perches and may stay; an id cannot begin
    // with a dot, so the two never mix.
    for (const std::string& entry : list_dir(home.kiv() / "skrimery")) {
        EXPECT_EQ(entry.front(), '.') << "perch left behind: " << entry;
    }
}

TEST_F(Lifecycle, StopOfAnIdThatIsNoDirectorySaysSo) {
    ASSERT_EQ(skrim({"setup", "real"}).status.code, 0);
    // A plain file stands where the perch would be. Unlike an absent id, which stops with 0, this
    // has to fail with 1 and leave the file alone.
    home.write_file(home.perch("plain"), "not a perch");
    process::Output stop = skrim({"stop", "plain"});
    EXPECT_EQ(stop.status.code, 1);
    EXPECT_TRUE(
        contains(stop.stderr_bytes, home.perch("plain").string() + ": it is not a directory"))
        << stop.stderr_bytes;
    EXPECT_FALSE(contains(stop.stderr_bytes, "STOPPED:plain")) << stop.stderr_bytes;
    EXPECT_TRUE(std::filesystem::exists(home.perch("plain")));
}

TEST_F(Lifecycle, InvalidIdsAreRefusedBeforeAnyPathIsTouched) {
    // The victim has to exist for the climbing ids to be a real test: from inside skrimery,
    // "../skrimery/victim" leads back to this very perch, so an unchecked stop would remove it.
    ASSERT_EQ(skrim({"setup", "victim"}).status.code, 0);
    // Bad ids stand in every role, as the perch, the sender and the argument of a live subcommand.
    // Each row needs at least two entries, because the failure message reads args[1].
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
        process::Output refused = skrim(args, "body\n");
        // Code 2 sets a malformed id apart from code 1, which a well-formed id without a perch
        // gets.
        EXPECT_EQ(refused.status.code, 2) << args[0] << " " << args[1];
        EXPECT_TRUE(contains(refused.stderr_bytes, "invalid")) << refused.stderr_bytes;
        // The missing first letter lets one search find both "Usage:" and "usage:".
        EXPECT_FALSE(contains(refused.stderr_bytes, "sage:")) << refused.stderr_bytes;
    }
    EXPECT_EQ(list_dir(home.kiv() / "skrimery"), (std::vector<std::string>{".locks", "victim"}));
    std::vector<std::string> perch_files = list_dir(home.perch("victim"));
    // Written by setup where pid namespaces exist.
    std::erase(perch_files, "owner-pid-namespace");
    EXPECT_EQ(perch_files, (std::vector<std::string>{"inbox", "info.json", "ready"}));
    EXPECT_TRUE(inbox("victim").empty());
    // A path that had climbed out of .kiv into the home would show up as a further entry here.
    EXPECT_EQ(list_dir(home.path()), (std::vector<std::string>{".claude", ".kiv"}));
}

// Ids that differ only in case are two perches where file names keep case (Linux). Where they
// ignore it (Windows, and Wine, which emulates it), both would name one directory: the second
// spelling must never reach the first's perch, neither made, sent to, polled nor stopped through.
TEST_F(Lifecycle, IdsThatDifferOnlyInCaseNeverShareAPerch) {
    ASSERT_EQ(skrim({"setup", "Alice"}).status.code, 0);
    ASSERT_EQ(skrim({"send", "Alice", "peer"}, "first\n").status.code, 0);
    // Asked of the file system the tests run on, not of the platform: that is what decides.
    const bool names_ignore_case = std::filesystem::exists(home.perch("alice"));
    const fs::path skrimery = home.kiv() / "skrimery";
    // The state is recorded before the steps run, so that later comparisons show any change they
    // made to Alice's perch.
    const std::string record = read_file(home.perch("Alice") / "info.json");
    const std::vector<std::string> entries = list_dir(skrimery);
    const std::vector<std::string> locks = list_dir(skrimery / ".locks");
    const std::vector<std::string> waiting = inbox("Alice");
    SCOPED_TRACE(names_ignore_case ? "file names ignore case" : "file names keep case");

    // One step with the outcome for either kind of file system, so that the same sequence runs on
    // both.
    struct Step {
        std::vector<std::string> args;
        std::string stdin_bytes;
        int code_keeping_case;
        std::string stderr_keeping_case;
        int code_ignoring_case;
        std::string stderr_ignoring_case;
    };
    // The steps share state and their order counts: the send to Alice comes between alice's own
    // message and alice's poll, so a mix-up of the two inboxes would show. The final stop succeeds
    // in both worlds, but where case is ignored it must leave Alice's perch standing.
    const Step steps[] = {
        {{"setup", "alice"},
         "",
         0,
         "READY:alice",
         1,
         "alice: Alice is there already, and Windows file names ignore case"},
        {{"send", "alice", "peer"}, "for alice\n", 0, "SENT:alice", 1, "NO_PERCH:alice"},
        {{"send", "Alice", "peer"}, "second\n", 0, "SENT:Alice", 0, "SENT:Alice"},
        {{"poll", "alice", "--once"}, "", 0, "", 1, "NO_PERCH:alice"},
        {{"stop", "alice"}, "", 0, "STOPPED:alice", 0, "STOPPED:alice"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.args[0] + " " + step.args[1]);
        process::Output run = skrim(step.args, step.stdin_bytes);
        EXPECT_EQ(run.status.code,
                  names_ignore_case ? step.code_ignoring_case : step.code_keeping_case);
        EXPECT_TRUE(contains(run.stderr_bytes, names_ignore_case ? step.stderr_ignoring_case
                                                                 : step.stderr_keeping_case))
            << run.stderr_bytes;
        if (names_ignore_case && step.args[0] == "setup") {
            // Refused before anything was made or changed: Alice's record, locks and inbox stand.
            EXPECT_FALSE(contains(run.stderr_bytes, "READY:")) << run.stderr_bytes;
            EXPECT_EQ(read_file(home.perch("Alice") / "info.json"), record);
            EXPECT_EQ(list_dir(skrimery), entries);
            EXPECT_EQ(list_dir(skrimery / ".locks"), locks);
            EXPECT_EQ(inbox("Alice"), waiting);
        }
        // Where case is kept, alice gets her one message and not "second", which was sent to Alice
        // just before.
        if (!names_ignore_case && step.args[0] == "poll") {
            EXPECT_EQ(run.stdout_bytes, handed_over("peer", "for alice\n"));
        }
    }
    // Alice kept her registration and every message sent to her, and no other's.
    process::Output poll = skrim({"poll", "Alice", "--once"});
    EXPECT_EQ(poll.status.code, 0) << poll.stderr_bytes;
    EXPECT_EQ(poll.stdout_bytes, handed_over("peer", "first\n") + handed_over("peer", "second\n"));
    EXPECT_EQ(skrim({"session-resume"}).stdout_bytes, "Alice\n");
    // The listing equals the one from before the steps: where case is kept, alice was made and
    // stopped again; where it is ignored, she was never made.
    EXPECT_EQ(list_dir(skrimery), entries);
}

}  // namespace
}  // namespace skrim_test
