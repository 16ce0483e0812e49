// The trust rules in POSIX terms: symbolic links, other users' owners and modes.
#include "skrim/os/trusted_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/temp_dir.hpp"
#include "skrim/errors.hpp"

namespace skrim {
namespace {

class PosixTrustedDir : public ::testing::Test {
  protected:
    // Uses lstat so that a link shows its own mode, not its target's. 0xFFFF lies outside 07777,
    // so a failed call can never equal an expected mode.
    static unsigned mode_of(const std::filesystem::path& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
    }

    // The error text of opening `name` below the root, or "" when it was accepted.
    std::string refusal(const std::string& name) {
        // The root is opened anew on each call and nothing is created. What open_child returns is
        // dropped: only a SkrimError counts as a refusal.
        try {
            std::optional<TrustedDir> root = TrustedDir::open(root_, false);
            root->open_child(name, false);
            return "";
        } catch (const SkrimError& error) {
            return error.what();
        }
    }

    foundation::TempDir directory_ = foundation::TempDir::create();
    std::filesystem::path root_ = directory_.path();
};

TEST_F(PosixTrustedDir, RefusesALinkOrAnotherUsersDirectoryNamingThePath) {
    std::filesystem::create_directory(root_ / "target");
    // The target is an ordinary directory made by the caller, so the refusal can only be about the
    // link, and the text must name the link's path.
    std::filesystem::create_directory_symlink(root_ / "target", root_ / "link");
    EXPECT_EQ(refusal("link"),
              "refusing to use " + (root_ / "link").string() + ": it is a symbolic link");
    // Giving a directory to another user generally takes root, so this half is passed over for
    // other users.
    if (::geteuid() == 0) {
        std::filesystem::create_directory(root_ / "foreign");
        ASSERT_EQ(::chown((root_ / "foreign").c_str(), 4242, 4242), 0);
        EXPECT_NE(refusal("foreign").find("owned by user 4242"), std::string::npos);
    }
}

TEST_F(PosixTrustedDir, MakesADirectoryOfTheCallersThatOthersMayWritePrivate) {
    // Modes the caller's own tools leave under umask 0002 and worse.
    for (unsigned mode : {0775u, 0770u, 0702u, 0777u, 0070u}) {
        std::string name = "mode" + std::to_string(mode);
        std::filesystem::create_directory(root_ / name);
        // Set by chmod because the umask would trim a mode given at creation. With 0070 the owner
        // has no access at all, yet the directory must be accepted and end as 0700.
        ASSERT_EQ(::chmod((root_ / name).c_str(), mode), 0);
        EXPECT_EQ(refusal(name), "") << name;
        EXPECT_EQ(mode_of(root_ / name), 0700u) << name;
    }
    // The data directory itself, opened by path.
    ASSERT_EQ(::chmod(root_.c_str(), 0775), 0);
    EXPECT_TRUE(TrustedDir::open(root_, false).has_value());
    EXPECT_EQ(mode_of(root_), 0700u);
}

TEST_F(PosixTrustedDir, MakesMissingDirectoriesPrivateAndRepairsOwnerPermissions) {
    // Neither "new" nor "data" exists yet, so more than the last level has to be made.
    std::optional<TrustedDir> root = TrustedDir::open(root_ / "new" / "data", true);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(mode_of(root_ / "new" / "data"), 0700u);
    ASSERT_TRUE(root->open_child("made", true).has_value());
    EXPECT_EQ(mode_of(root_ / "new" / "data" / "made"), 0700u);

    // With mode 0000 even the owner cannot open it, unless root. The next call passes false, so
    // the existing directory has to be repaired, not made again.
    ASSERT_EQ(::chmod((root_ / "new" / "data" / "made").c_str(), 0000), 0);
    EXPECT_TRUE(root->open_child("made", false).has_value());
    EXPECT_EQ(mode_of(root_ / "new" / "data" / "made"), 0700u);
}

}  // namespace
}  // namespace skrim
