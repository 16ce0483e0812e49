#include <algorithm>
#include <ctime>
#include <optional>
#include <thread>

#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Housekeeping = SkrimTest;

constexpr std::time_t hour = 3600;

// Pumps the poll until its stdout holds `text`.
bool wait_for_out(process::Child& poll, const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!contains(poll.stdout_so_far(), text) && std::chrono::steady_clock::now() < deadline) {
        pump_for(poll, 20ms);
    }
    return contains(poll.stdout_so_far(), text);
}

// Waits until `condition` holds; for a state a child reaches on its own.
template <typename Condition>
bool eventually(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// Sets the file's modification time `seconds` back (every path aged here is a regular file).
void age(const fs::path& path, std::time_t seconds) {
    std::error_code error;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds),
                        error);
    ASSERT_FALSE(error) << path << ": " << error.message();
}

// The session that ran `setup` has ended, but the poll it started still listens: the perch is in
// use. It is online for every command that asks, and it stays with its waiting messages.
TEST_F(Housekeeping, APerchWithARunningPollIsOnlineThoughItsOwnerIsGone) {
    home.write_perch("orphan", perch_record("orphan", dead_pid));
    ASSERT_EQ(skrim({"setup", "friend"}).status.code, 0);
    std::optional<process::Child> poll = start_skrim({"poll", "orphan"});
    ASSERT_EQ(skrim({"deliver", "orphan", "peer"}, "are you there\n").status.code, 0);
    ASSERT_TRUE(wait_for_out(*poll, "are you there")) << poll->stderr_so_far();
    ASSERT_EQ(skrim({"send", "orphan", "peer", "--deferred"}, "later\n").status.code, 0);

    EXPECT_TRUE(contains(skrim({"list"}).stderr_bytes, "ACTIVE:orphan"));
    EXPECT_TRUE(contains(skrim({"list", "--all"}).stderr_bytes, "ACTIVE:orphan"));
    process::Output cleanup = skrim({"cleanup-session"});
    EXPECT_EQ(cleanup.status.code, 0);
    EXPECT_FALSE(contains(cleanup.stderr_bytes, "REMOVED:orphan")) << cleanup.stderr_bytes;
    EXPECT_TRUE(fs::exists(home.perch("orphan") / "ready"));
    EXPECT_EQ(inbox("orphan").size(), 1u);
    process::Output commune = skrim({"live", "commune", "friend"}, "hello all\n");
    EXPECT_TRUE(contains(commune.stderr_bytes, "SENT:orphan")) << commune.stderr_bytes;
    EXPECT_TRUE(wait_for_out(*poll, "hello all")) << poll->stderr_so_far();

    // A killed poll leaves nothing that keeps the perch online: no pid to be reused, no file.
    poll.reset();
    process::Output list = skrim({"list", "--all"});
    EXPECT_TRUE(contains(list.stderr_bytes, "OFFLINE:orphan")) << list.stderr_bytes;
    EXPECT_TRUE(contains(skrim({"cleanup-session"}).stderr_bytes, "REMOVED:orphan"));
    EXPECT_FALSE(fs::exists(home.perch("orphan")));
}

// A poll blocked on a full stdout pipe holds its perch's poll and hand-over locks; the perch is
// stopped under it.
TEST_F(Housekeeping, LockFilesOfAStoppedPerchGoOnceNobodyHoldsThem) {
    const fs::path locks = home.kiv() / "skrimery" / ".locks";
    ASSERT_EQ(skrim({"setup", "busy"}).status.code, 0);
    ASSERT_EQ(skrim({"setup", "idle"}).status.code, 0);
    const std::string large(4u << 20, 'x');
    ASSERT_EQ(skrim({"deliver", "busy", "peer"}, large).status.code, 0);
    process::Child poll = start_skrim({"poll", "busy", "--once"});
    ASSERT_TRUE(eventually([&] {
        const auto names = list_dir(home.perch("busy"));
        return std::any_of(names.begin(), names.end(),
                           [](const std::string& name) { return name.rfind("handing-", 0) == 0; });
    })) << "the poll never started its hand-over";

    ASSERT_EQ(skrim({"stop", "busy"}).status.code, 0);
    ASSERT_EQ(skrim({"stop", "idle"}).status.code, 0);
    EXPECT_EQ(list_dir(locks), (std::vector<std::string>{"busy.handover", "busy.poll"}));
    EXPECT_EQ(skrim({"cleanup-session"}).status.code, 0);
    EXPECT_EQ(list_dir(locks), (std::vector<std::string>{"busy.handover", "busy.poll"}));

    process::Output finished = ended(poll.wait_with_output_or_kill(10s));
    EXPECT_EQ(finished.status.code, 0) << finished.stderr_bytes;
    EXPECT_EQ(finished.stdout_bytes.size(), handed_over("peer", large).size());
    // Left by killed commands of perches that are gone, and one of a perch that exists.
    ASSERT_EQ(skrim({"setup", "kept"}).status.code, 0);
    home.write_file(locks / "ghost.lock", "");
    process::Output cleanup = skrim({"cleanup-session"});
    EXPECT_EQ(cleanup.status.code, 0);
    EXPECT_EQ(cleanup.stderr_bytes, "CLEANED:0\n");
    EXPECT_EQ(list_dir(locks), std::vector<std::string>{"kept.lock"});
}

// What killed senders leave behind goes with the next setup or cleanup-session, once it is an
// hour old; a message never goes, and is handed over as usual afterwards.
TEST_F(Housekeeping, SetupAndCleanupSessionRemoveOldLeftoversButNoMessage) {
    struct Leftover {
        std::string path;  // relative to the perch
        std::time_t age;
        bool removed;
    };
    const std::vector<Leftover> leftovers = {
        {".incoming-12345-0", 2 * hour, true},
        {".incoming-12345-1", 60, false},
        {"inbox/stray.txt", 2 * hour, true},
        {"inbox/stray-fresh", 60, false},
        {"rejected-00000000000000000009-0000000001-0000000000.msg", 2 * hour, false},
    };
    for (const char* command : {"setup", "cleanup-session"}) {
        SCOPED_TRACE(command);
        const std::string id = std::string("tidy-") + command;
        home.write_perch(id, perch_record(id, own_pid()));
        const fs::path perch = home.perch(id);
        for (const Leftover& leftover : leftovers) {
            home.write_file(perch / leftover.path, "leftover");
            age(perch / leftover.path, leftover.age);
        }
        const fs::path message = perch / "inbox" / message_file_name(1);
        home.write_file(message, message_file("peer", "old but waiting\n"));
        age(message, 48 * hour);

        process::Output run =
            command == std::string("setup") ? skrim({"setup", id}) : skrim({"cleanup-session"});
        ASSERT_EQ(run.status.code, 0) << run.stderr_bytes;
        for (const Leftover& leftover : leftovers) {
            EXPECT_EQ(fs::exists(perch / leftover.path), !leftover.removed) << leftover.path;
        }
        EXPECT_EQ(skrim({"poll", id, "--once"}).stdout_bytes,
                  handed_over("peer", "old but waiting\n"));
    }
}

// A removed perch leaves the tree at once; what it held is given back after. A few are freed by
// the command itself, so nothing is left once it has exited; many are freed by a process of their
// own, and the command does not wait for it. What a killed removal left in the trash is freed by
// the next removal.
TEST_F(Housekeeping, RemovedPerchesLeaveTheTreeAtOnceAndTheirFilesAfter) {
    const fs::path skrimery = home.kiv() / "skrimery";
    const fs::path trash = skrimery / ".trash";
    struct Case {
        const char* what;
        std::vector<std::string> command;
        int perches;
        std::string report;
        bool freed_before_exit;
    };
    const Case cases[] = {
        {"a few", {"cleanup-session"}, 3, "CLEANED:3", true},
        {"many", {"cleanup-session"}, 40, "CLEANED:40", false},
        {"many, stopped", {"stop", "--all"}, 40, "STOPPED:all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.perches; ++i) {
            const std::string id = "gone" + std::to_string(i);
            home.write_perch(id, perch_record(id, dead_pid));
            home.write_file(home.perch(id) / "inbox" / message_file_name(1),
                            message_file("peer", "never read\n"));
        }
        // Left by a removal killed before its trash was emptied.
        home.write_file(trash / "old.1-1" / "inbox" / message_file_name(1),
                        message_file("peer", "long gone\n"));

        process::Output removed = skrim(c.command);
        EXPECT_EQ(removed.status.code, 0) << removed.stderr_bytes;
        EXPECT_TRUE(contains(removed.stderr_bytes, c.report)) << removed.stderr_bytes;
        EXPECT_EQ(skrim({"list", "--all"}).stderr_bytes, "No perches.\n");
        if (c.freed_before_exit) {
            EXPECT_FALSE(fs::exists(trash));
        } else {
            EXPECT_TRUE(eventually([&] { return !fs::exists(trash); }));
        }
        EXPECT_EQ(list_dir(skrimery), std::vector<std::string>{".locks"});
    }
}

TEST_F(Housekeeping, VerboseListCountsFilesSetAside) {
    ASSERT_EQ(skrim({"setup", "clean"}).status.code, 0);
    ASSERT_EQ(skrim({"setup", "messy"}).status.code, 0);
    for (unsigned long long sequence : {1, 2}) {
        home.write_file(home.perch("messy") / "inbox" / message_file_name(sequence), "garbage");
    }
    ASSERT_EQ(skrim({"deliver", "messy", "peer"}, "fine\n").status.code, 0);
    ASSERT_EQ(skrim({"poll", "messy", "--once"}).status.code, 0);
    ASSERT_EQ(skrim({"send", "messy", "peer", "--deferred"}, "waits\n").status.code, 0);

    process::Output list = skrim({"list", "--verbose"});
    EXPECT_EQ(list.status.code, 0);
    EXPECT_TRUE(contains(list.stderr_bytes, "ACTIVE:clean pending=0 rejected=0\n"))
        << list.stderr_bytes;
    EXPECT_TRUE(contains(list.stderr_bytes, "ACTIVE:messy pending=1 rejected=2\n"))
        << list.stderr_bytes;
    EXPECT_FALSE(contains(skrim({"list"}).stderr_bytes, "rejected=")) << "terse list stays terse";
}

}  // namespace
}  // namespace skrim_test
