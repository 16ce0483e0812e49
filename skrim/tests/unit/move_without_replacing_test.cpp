// The move that puts a message in place, as the system itself gives it: never over another file,
// and a move cut short with the message under both names is finished.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "directory_fixtures.hpp"
#include "foundation/files.hpp"
#include "foundation/owned_handle.hpp"
#include "foundation/temp_dir.hpp"
#include "skrim/handed_over.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/processes.hpp"
#include "skrim/perch.hpp"
#include "skrim/spool.hpp"

namespace skrim {
namespace {

std::string contents(const std::filesystem::path& path) {
    return read_small_file(path, 1 << 20).value_or("(unreadable)");
}

using MoveWithoutReplacing = MoveBetweenDirectories;

TEST_F(MoveWithoutReplacing, MovesButNeverReplaces) {
    foundation::write_file(dir_ / "m", "new");
    EXPECT_EQ(move("m", "m"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "m"));
    EXPECT_EQ(contents(dir_ / "to" / "m"), "new");

    foundation::write_file(dir_ / "m", "newer");
    const int error = move("m", "m");
    EXPECT_TRUE(is_taken(ErrorCode(error))) << error;
    EXPECT_EQ(contents(dir_ / "m"), "newer");
    EXPECT_EQ(contents(dir_ / "to" / "m"), "new");
}

// A move cut short after its link (a POSIX system's fallback, or a spool carried over from one)
// is finished, and a file that is merely in the way stays where it is.
TEST_F(MoveWithoutReplacing, AMoveCutShortAfterItsLinkIsFinished) {
    foundation::write_file(dir_ / "half", "body");
    std::filesystem::create_hard_link(dir_ / "half", dir_ / "to" / "half");
    EXPECT_EQ(move("half", "half"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "half"));
    EXPECT_EQ(contents(dir_ / "to" / "half"), "body");

    foundation::write_file(dir_ / "other", "mine");
    foundation::write_file(dir_ / "to" / "other", "theirs");
    const int error = move("other", "other");
    EXPECT_TRUE(is_taken(ErrorCode(error))) << error;
    EXPECT_EQ(contents(dir_ / "other"), "mine");
    EXPECT_EQ(contents(dir_ / "to" / "other"), "theirs");
}

// A poll killed between taking a message and printing it leaves it in handing-*; one killed in
// the middle of returning it by link and unlink leaves it under both names. Either way the next
// hand-over gives it out once.
TEST_F(MoveWithoutReplacing, AMessageLeftBeingHandedOverIsHandedOverOnce) {
    DataDir data(dir_ / ".kiv");
    register_perch(data, PerchRecord{"hub", current_process_id(), "listen", "", "", "listener"});
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    ASSERT_TRUE(skrimery.has_value());
    std::optional<Perch> perch = open_perch(*skrimery, "hub");
    ASSERT_TRUE(perch && perch->inbox);
    for (bool linked_back : {false, true}) {
        SCOPED_TRACE(linked_back ? "returned half way" : "taken");
        spool_message(perch->dir, *perch->inbox, {"peer", false, std::string("once more\n")});
        std::string name = message_names(*perch->inbox).at(0);
        const std::filesystem::path waiting = data.perch("hub") / "inbox" / name;
        const std::filesystem::path handing = data.perch("hub") / ("handing-" + name);
        std::filesystem::rename(waiting, handing);
        if (linked_back) {
            std::filesystem::create_hard_link(handing, waiting);
        }

        HandOver done;
        {
            foundation::OwnedHandle out = foundation::create_file(dir_ / "out");
            HandledSenders senders(perch->dir);
            KnownHeaders known;
            done = hand_over_waiting(*perch, senders, known, out.get());
        }
        EXPECT_EQ(done.handed, 1u);
        EXPECT_EQ(done.failed, 0u);
        EXPECT_EQ(contents(dir_ / "out"), "__REPLY_TO__:peer\nonce more\n");
        EXPECT_FALSE(std::filesystem::exists(handing));
        EXPECT_TRUE(message_names(*perch->inbox).empty());
    }
}

}  // namespace
}  // namespace skrim
