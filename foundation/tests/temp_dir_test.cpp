/*
 * Checks the life of a temporary directory through the handle that owns it. Creation makes a new
 * empty directory, the end of the handle's scope deletes it with its content, keep() gives that
 * deletion up, and a move passes it on to another handle. Tests that look at the disk afterwards
 * copy the path out of the inner scope first, because the handle is gone by then.
 */
#include "foundation/temp_dir.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "foundation/files.hpp"
#include "foundation/system_error.hpp"

namespace {

namespace fs = std::filesystem;
using foundation::TempDir;

// regex_match has to cover the whole file name: .tmpAb12Cd passes, while a seventh character after
// .tmp fails.
bool has_temp_name(const fs::path& path) {
    static const std::regex pattern(R"(\.tmp[A-Za-z0-9]{6})");
    return std::regex_match(path.filename().string(), pattern);
}

// Where it lies is each platform's own (TMPDIR on POSIX, GetTempPath on Windows).
TEST(TempDir, IsANewEmptyDirectoryWithATempName) {
    TempDir first = TempDir::create();
    TempDir second = TempDir::create();
    for (const TempDir* dir : {&first, &second}) {
        EXPECT_TRUE(has_temp_name(dir->path())) << dir->path();
        EXPECT_TRUE(fs::is_directory(dir->path()));
        EXPECT_TRUE(fs::is_empty(dir->path()));
    }
    EXPECT_NE(first.path(), second.path());
}

TEST(TempDir, ReleaseRemovesEverythingInside) {
    fs::path path;
    {
        TempDir dir = TempDir::create();
        path = dir.path();
        foundation::create_directories(path / ".kiv" / "skrimery" / "id");
        foundation::write_file(path / ".kiv" / "skrimery" / "id" / "info.json", "{}");
        foundation::write_file(path / "top", "x");
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempDir, ReleaseOfAnAlreadyRemovedDirectoryIsQuiet) {
    fs::path path;
    {
        TempDir dir = TempDir::create();
        path = dir.path();
        // The plain remove works because the directory is still empty. The handle then finds
        // nothing to delete at the end of the scope, and that must not raise an error.
        fs::remove(path);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempDir, KeptDirectoryStaysWithItsContent) {
    fs::path kept;
    {
        TempDir dir = TempDir::create();
        foundation::write_file(dir.path() / "inside", "data");
        kept = dir.keep();
        EXPECT_TRUE(dir.path().empty());
    }
    EXPECT_TRUE(fs::is_regular_file(kept / "inside"));
    // keep() left the handle without a path, so nothing else deletes this directory.
    fs::remove_all(kept);
}

TEST(TempDir, OwnershipMovesWithTheHandle) {
    TempDir first = TempDir::create();
    fs::path first_path = first.path();
    // The optional lets the test destroy this handle early, with reset().
    std::optional<TempDir> moved(std::move(first));
    // What a moved-from handle still does is part of what this test is about.
    // NOLINTBEGIN(bugprone-use-after-move)
    EXPECT_TRUE(first.path().empty());
    {
        TempDir gone = std::move(first);  // owns nothing: removes nothing
    }
    // NOLINTEND(bugprone-use-after-move)
    EXPECT_TRUE(fs::exists(first_path));

    TempDir second = TempDir::create();
    fs::path second_path = second.path();
    second = std::move(*moved);  // drops what `second` owned
    EXPECT_FALSE(fs::exists(second_path));
    EXPECT_EQ(second.path(), first_path);
    // Its directory now belongs to `second`, so destroying the emptied handle must leave
    // first_path alone.
    moved.reset();
    EXPECT_TRUE(fs::exists(first_path));
}

}  // namespace
