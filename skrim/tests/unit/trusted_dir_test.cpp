/*
 * Exercises TrustedDir on real directories under a fresh temporary root: opening one by path,
 * opening a child by name, and the error for an entry of the wrong kind. The boolean argument
 * decides whether a missing directory is made or reported as an empty optional. Each test checks
 * what a call returned or threw, and the second also checks what is on disk afterwards.
 */
#include "skrim/os/trusted_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"

namespace skrim {
namespace {

// Owner, group and others bits of what is at `path`, as the trust rules read them.
unsigned permissions_of(const std::filesystem::path& path) {
    const Result<FileInfo> info = examine_path(path);
    // A failed lookup gives 0xFFFF, which no value masked with 0777 can equal, so the comparisons
    // with 0700 fail.
    return info ? info->permissions & 0777 : 0xFFFFu;
}

TEST(TrustedDirTest, AFileWhereADirectoryIsWantedIsRefusedNamingThePath) {
    foundation::TempDir directory = foundation::TempDir::create();
    const std::filesystem::path& root = directory.path();
    std::filesystem::create_directory(root / "plain");
    foundation::write_file(root / "file", "");
    std::optional<TrustedDir> dir = TrustedDir::open(root, false);
    ASSERT_TRUE(dir.has_value());

    // The same call succeeds on a real directory, so the refusal below comes from the entry's
    // kind.
    EXPECT_TRUE(dir->open_child("plain", false).has_value());
    try {
        dir->open_child("file", false);
        ADD_FAILURE() << "a file was taken for a directory";
    } catch (const SkrimError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "refusing to use " + (root / "file").string() + ": it is not a directory");
    }
}

TEST(TrustedDirTest, MakesMissingDirectoriesPrivate) {
    foundation::TempDir directory = foundation::TempDir::create();
    const std::filesystem::path& root = directory.path();
    std::optional<TrustedDir> data = TrustedDir::open(root / "new" / "data", true);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(permissions_of(root / "new" / "data"), 0700u);
    EXPECT_FALSE(data->open_child("absent", false).has_value());
    EXPECT_FALSE(std::filesystem::exists(root / "new" / "data" / "absent"));
    ASSERT_TRUE(data->open_child("made", true).has_value());
    EXPECT_EQ(permissions_of(root / "new" / "data" / "made"), 0700u);
    EXPECT_FALSE(TrustedDir::open(root / "nowhere" / "data", false).has_value());
    // Not even the missing parent may be made.
    EXPECT_FALSE(std::filesystem::exists(root / "nowhere"));
}

}  // namespace
}  // namespace skrim
