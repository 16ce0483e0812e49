#include "skrim/os/file_info.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "platform_expectations.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {
namespace {

class FileInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = TrustedDir::open(root_, false);
        ASSERT_TRUE(dir_.has_value());
    }

    FileId id_at(const std::string& name) {
        const Result<FileInfo> info = examine_at(*dir_, name);
        EXPECT_TRUE(info.has_value()) << name;
        return info ? info->id : FileId{};
    }

    foundation::TempDir directory_ = foundation::TempDir::create();
    std::filesystem::path root_ = directory_.path();
    std::optional<TrustedDir> dir_;
};

TEST_F(FileInfoTest, TellsKindSizeTimeAndOwnerAsTheSystemHasThem) {
    foundation::write_file(root_ / "five", "12345");
    // A whole number of 100 ns ticks, the finest time Windows keeps.
    constexpr long long stamp = 1'600'000'000'123'456'700;
    set_modified(root_ / "five", stamp);
    std::filesystem::create_directory(root_ / "sub");

    const Result<FileInfo> file = examine_path(root_ / "five");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->kind, FileKind::regular);
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(file->modified_ns, stamp);
    EXPECT_TRUE(file->owned_by_caller);
    EXPECT_FALSE(file->unlinked);

    const Result<FileInfo> sub = examine_at(*dir_, "sub");
    ASSERT_TRUE(sub.has_value());
    EXPECT_EQ(sub->kind, FileKind::directory);
    const Result<FileInfo> opened = examine(dir_->handle());
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->kind, FileKind::directory);
    EXPECT_TRUE(opened->owned_by_caller);
}

// The checks that a locked file, a spooled message or a watched directory is still the one at
// its path compare these ids: two files never share one, and a file keeps its own when renamed.
TEST_F(FileInfoTest, TheIdentityFollowsTheFileNotItsName) {
    foundation::write_file(root_ / "a", "first");
    foundation::write_file(root_ / "b", "second");
    const FileId a = id_at("a");
    EXPECT_NE(a, id_at("b"));
    const Result<FileInfo> by_path = examine_path(root_ / "a");
    ASSERT_TRUE(by_path.has_value());
    EXPECT_EQ(by_path->id, a);

    std::filesystem::rename(root_ / "a", root_ / "renamed");
    EXPECT_EQ(id_at("renamed"), a);
    foundation::write_file(root_ / "a", "another file under the old name");
    EXPECT_NE(id_at("a"), a);
}

}  // namespace
}  // namespace skrim
