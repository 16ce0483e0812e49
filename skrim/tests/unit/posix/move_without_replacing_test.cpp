// The move without replacing where the file system refuses the flag of renameat2 (NFS, 9p, FUSE,
// old kernels): the fallback by link and unlink must keep every promise of the system's own call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "directory_fixtures.hpp"
#include "foundation/files.hpp"
#include "foundation/owned_handle.hpp"
#include "foundation/temp_dir.hpp"
#include "os/posix/testing_seams.hpp"
#include "skrim/handed_over.hpp"
#include "skrim/os/files.hpp"
#include "skrim/perch.hpp"
#include "skrim/spool.hpp"

namespace skrim {
namespace {

std::string moved_contents(const std::filesystem::path& path) {
    return read_small_file(path, 1 << 20).value_or("(unreadable)");
}

// The system's move answering as NFS, 9p and FUSE do, or as an old kernel does, while it
// lives. `target_first`: as a file system that looks at the target before the flag, so a target
// that exists is answered with EEXIST.
class RenameRefused {
  public:
    explicit RenameRefused(int error, bool target_first = false) {
        refusal = error;
        if (target_first) {
            testing_seam::set_system_move([](int, const char*, int to_fd, const char* to) {
                struct stat info {};
                errno = ::fstatat(to_fd, to, &info, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST : refusal;
                return -1;
            });
            return;
        }
        testing_seam::set_system_move([](int, const char*, int, const char*) {
            errno = refusal;
            return -1;
        });
    }
    ~RenameRefused() { testing_seam::set_system_move(nullptr); }
    RenameRefused(const RenameRefused&) = delete;
    RenameRefused& operator=(const RenameRefused&) = delete;

  private:
    static inline int refusal = 0;
};

using PosixMoveWithoutReplacing = MoveBetweenDirectories;

TEST_F(PosixMoveWithoutReplacing, MovesNeverReplacingWhereTheFileSystemRefusesTheFlag) {
    // The answers of file systems without the system's own call.
    for (int refusal : {EINVAL, ENOSYS, ENOTSUP}) {
        SCOPED_TRACE(refusal);
        RenameRefused refused(refusal);
        std::string name = "m" + std::to_string(refusal);
        foundation::write_file(dir_ / name, "new");
        EXPECT_EQ(move(name, name), 0);
        EXPECT_FALSE(std::filesystem::exists(dir_ / name));
        EXPECT_EQ(moved_contents(dir_ / "to" / name), "new");

        foundation::write_file(dir_ / name, "newer");
        EXPECT_EQ(move(name, name), EEXIST);
        EXPECT_EQ(moved_contents(dir_ / name), "newer");
        EXPECT_EQ(moved_contents(dir_ / "to" / name), "new");
        std::filesystem::remove(dir_ / name);
    }
}

// Whatever the file system answers first, the cut-short move is finished, and a file that is
// merely in the way stays where it is.
TEST_F(PosixMoveWithoutReplacing, AMoveCutShortAfterItsLinkIsFinishedWhereTheFlagIsRefused) {
    struct Case {
        const char* what;
        bool target_first;
    };
    const Case cases[] = {
        {"the flag refused", false},
        {"the target looked at before the flag", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenameRefused refused(EINVAL, c.target_first);
        foundation::write_file(dir_ / "half", "body");
        std::filesystem::create_hard_link(dir_ / "half", dir_ / "to" / "half");
        EXPECT_EQ(move("half", "half"), 0);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "half"));
        EXPECT_EQ(moved_contents(dir_ / "to" / "half"), "body");

        foundation::write_file(dir_ / "other", "mine");
        foundation::write_file(dir_ / "to" / "other", "theirs");
        EXPECT_EQ(move("other", "other"), EEXIST);
        EXPECT_EQ(moved_contents(dir_ / "other"), "mine");
        EXPECT_EQ(moved_contents(dir_ / "to" / "other"), "theirs");
        for (const char* name : {"half", "other"}) {
            std::filesystem::remove(dir_ / name);
            std::filesystem::remove(dir_ / "to" / name);
        }
    }
}

// A poll killed between taking a message and printing it leaves it in handing-*; one killed in
// the middle of returning it by link and unlink leaves it under both names. Either way the next
// hand-over gives it out once, where the file system refuses the flag in either of its ways.
TEST_F(PosixMoveWithoutReplacing, AMessageLeftBeingHandedOverReturnsWhereTheFlagIsRefused) {
    struct Case {
        const char* what;
        bool linked_back;
        bool target_first;
    };
    const Case cases[] = {
        {"taken", false, false},
        {"taken, flag refused after the target is looked at", false, true},
        {"returned half way", true, false},
        {"returned half way, flag refused after the target is looked at", true, true},
    };
    DataDir data(dir_ / ".kiv");
    register_perch(data, PerchRecord{"hub", ::getpid(), "listen", "", "", "listener"});
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    ASSERT_TRUE(skrimery.has_value());
    std::optional<Perch> perch = open_perch(*skrimery, "hub");
    ASSERT_TRUE(perch && perch->inbox);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spool_message(perch->dir, *perch->inbox, {"peer", false, std::string("once more\n")});
        std::string name = message_names(*perch->inbox).at(0);
        const std::filesystem::path waiting = data.perch("hub") / "inbox" / name;
        const std::filesystem::path handing = data.perch("hub") / ("handing-" + name);
        std::filesystem::rename(waiting, handing);
        if (c.linked_back) {
            std::filesystem::create_hard_link(handing, waiting);
        }

        RenameRefused refused(EINVAL, c.target_first);
        foundation::write_file(dir_ / "out", "");
        foundation::OwnedHandle out(::open((dir_ / "out").c_str(), O_WRONLY | O_CLOEXEC));
        HandledSenders senders(perch->dir);
        KnownHeaders known;
        HandOver done = hand_over_waiting(*perch, senders, known, out.get());

        EXPECT_EQ(done.handed, 1u);
        EXPECT_EQ(done.failed, 0u);
        EXPECT_EQ(moved_contents(dir_ / "out"), "__REPLY_TO__:peer\nonce more\n");
        EXPECT_FALSE(std::filesystem::exists(handing));
        EXPECT_TRUE(message_names(*perch->inbox).empty());
    }
}

}  // namespace
}  // namespace skrim
