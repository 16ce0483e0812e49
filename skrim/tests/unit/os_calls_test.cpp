/*
 * Checks that a move never replaces a file, both with the system's own rename and with that rename
 * made to fail. RenameRefused installs a hook that answers the rename with a chosen errno. The
 * fixture gives each test a temporary directory with a subdirectory `to`, and its move() runs the
 * code under test from the first to the second. The last test goes one level up and hands over a
 * message left in handing-* while the rename is refused.
 */
#include "skrim/os_calls.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>

#include "foundation/file_descriptor.hpp"
#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "skrim/handed_over.hpp"
#include "skrim/perch.hpp"
#include "skrim/posix_file.hpp"
#include "skrim/spool.hpp"

namespace skrim {
namespace {

std::string contents(const std::filesystem::path& path) {
    return read_small_file(path, 1 << 20).value_or("(unreadable)");
}

// The no-replace rename answering as NFS, 9p and FUSE do, or as an old kernel does, while it
// lives.
class RenameRefused {
  public:
    explicit RenameRefused(int error) {
        // The lambda captures nothing and reads this static, so one error holds for the whole
        // process. Two instances must not live at once: the second would overwrite the error, and
        // whichever is destroyed first would take the hook away from both.
        refusal = error;
        testing_seam::set_rename_noreplace([](int, const char*, int, const char*) {
            errno = refusal;
            return -1;
        });
    }
    ~RenameRefused() { testing_seam::set_rename_noreplace(nullptr); }
    RenameRefused(const RenameRefused&) = delete;
    RenameRefused& operator=(const RenameRefused&) = delete;

  private:
    static inline int refusal = 0;
};

class NoReplaceMove : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directory(dir_ / "to"); }

    // Gives back 0 or an errno value such as EEXIST. Both directories are opened anew for each
    // call and closed on return.
    int move(const std::string& from, const std::string& to) {
        foundation::FileDescriptor here(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        foundation::FileDescriptor there(
            ::open((dir_ / "to").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return move_without_replacing(here.get(), from, there.get(), to);
    }

    foundation::TempDir directory_ = foundation::TempDir::create();
    // Must stay below directory_: members are initialised in the order they are declared, and this
    // one reads the path from it.
    std::filesystem::path dir_ = directory_.path();
};

TEST_F(NoReplaceMove, MovesNeverReplacingWhateverTheFileSystemSupports) {
    // 0: the system's own call; otherwise the answers of file systems without it.
    for (int refusal : {0, EINVAL, ENOSYS, ENOTSUP}) {
        SCOPED_TRACE(refusal);
        // Stays empty in the round for 0, so that round runs without the hook. It is destroyed at
        // the end of each round, before the next one installs its own.
        std::optional<RenameRefused> refused;
        if (refusal != 0) {
            refused.emplace(refusal);
        }
        // A name for each round ("m0" in the first), because to/<name> is left behind and would be
        // in the way of the next round's first move.
        std::string name = "m" + std::to_string(refusal);
        foundation::write_file(dir_ / name, "new");
        EXPECT_EQ(move(name, name), 0);
        EXPECT_FALSE(std::filesystem::exists(dir_ / name));
        EXPECT_EQ(contents(dir_ / "to" / name), "new");

        foundation::write_file(dir_ / name, "newer");
        // The target now exists from the first move. The answer must be EEXIST and not the refusal
        // itself, and both files must keep their contents.
        EXPECT_EQ(move(name, name), EEXIST);
        EXPECT_EQ(contents(dir_ / name), "newer");
        EXPECT_EQ(contents(dir_ / "to" / name), "new");
        std::filesystem::remove(dir_ / name);
    }
}

TEST_F(NoReplaceMove, AMoveCutShortAfterItsLinkIsFinished) {
    RenameRefused refused(EINVAL);
    foundation::write_file(dir_ / "half", "body");
    // Two names for one file is what a move by link and unlink leaves when it stops between the
    // two. An existing target that is the same file therefore counts as success, and only the old
    // name goes.
    std::filesystem::create_hard_link(dir_ / "half", dir_ / "to" / "half");
    EXPECT_EQ(move("half", "half"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "half"));
    EXPECT_EQ(contents(dir_ / "to" / "half"), "body");
}

TEST_F(NoReplaceMove, AMessageLeftBeingHandedOverReturnsWhereTheFlagIsRefused) {
    DataDir data(dir_ / ".kiv");
    register_perch(data, PerchRecord{"hub", ::getpid(), "listen", "", "", "listener"});
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    ASSERT_TRUE(skrimery.has_value());
    std::optional<Perch> perch = open_perch(*skrimery, "hub");
    ASSERT_TRUE(perch && perch->inbox);
    spool_message(perch->dir, *perch->inbox, {"peer", false, std::string("once more\n")});
    // A poll killed between taking the message and printing it.
    std::string name = message_names(perch->inbox->fd()).at(0);
    std::filesystem::rename(data.perch("hub") / "inbox" / name,
                            data.perch("hub") / ("handing-" + name));

    // Refused only from here on, so registering the perch and spooling the message above run
    // without the hook.
    RenameRefused refused(EINVAL);
    // Created first because the open below has no O_CREAT.
    foundation::write_file(dir_ / "out", "");
    foundation::FileDescriptor out(::open((dir_ / "out").c_str(), O_WRONLY | O_CLOEXEC));
    HandledSenders senders(perch->dir);
    KnownHeaders known;
    HandOver done = hand_over_waiting(*perch, senders, known, out.get());

    EXPECT_EQ(done.handed, 1u);
    EXPECT_EQ(done.failed, 0u);
    EXPECT_EQ(contents(dir_ / "out"), "__REPLY_TO__:peer\nonce more\n");
    EXPECT_FALSE(std::filesystem::exists(data.perch("hub") / ("handing-" + name)));
    EXPECT_TRUE(message_names(perch->inbox->fd()).empty());
}

}  // namespace
}  // namespace skrim
