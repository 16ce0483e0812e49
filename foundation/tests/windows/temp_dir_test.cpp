// The isolated home on Windows: where it is made, and its deletion against what Windows does to
// files that others hold open.
#include "foundation/temp_dir.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "foundation/files.hpp"
#include "foundation/owned_handle.hpp"
#include "foundation/system_error.hpp"
#include "foundation/windows/wide_text.hpp"

namespace {

namespace fs = std::filesystem;
using foundation::TempDir;

// Open without FILE_SHARE_DELETE, as a scanner opens a file: no one may delete it meanwhile.
foundation::OwnedHandle hold_open(const fs::path& path) {
    return foundation::OwnedHandle(CreateFileW(foundation::windows::extended_path(path).c_str(),
                                               GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(WindowsTempDir, LiesInGetTempPathsFolderUnderItsLongName) {
    wchar_t root[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, root), 0U);
    wchar_t long_root[MAX_PATH + 1] = {};
    ASSERT_NE(GetLongPathNameW(root, long_root, MAX_PATH + 1), 0U);
    TempDir dir = TempDir::create();
    EXPECT_EQ(dir.path().parent_path() / "", fs::path(long_root)) << dir.path();
    EXPECT_EQ(dir.path().native().find(L'~'), std::wstring::npos) << dir.path();
}

// A read-only file, nested folders and a file another program lets go of a moment later.
TEST(WindowsTempDir, ReleaseWaitsOutAFileHeldForAMoment) {
    fs::path path;
    std::thread scanner;
    {
        TempDir dir = TempDir::create();
        path = dir.path();
        foundation::create_directories(path / "a" / "b");
        foundation::write_file(path / "a" / "b" / "held", "x");
        foundation::write_file(path / "read-only", "y");
        ASSERT_TRUE(SetFileAttributesW((path / "read-only").c_str(), FILE_ATTRIBUTE_READONLY));
        foundation::OwnedHandle held = hold_open(path / "a" / "b" / "held");
        ASSERT_TRUE(held.valid());
        scanner = std::thread([held = std::move(held)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            held.close();
        });
    }
    scanner.join();
    EXPECT_FALSE(fs::exists(path));
}

// A file that another program deleted while it still holds it stays "delete pending", refused as
// access denied, and keeps its directory from going until the program lets go.
TEST(WindowsTempDir, ReleaseWaitsOutAFileBeingDeleted) {
    fs::path path;
    std::thread holder;
    {
        TempDir dir = TempDir::create();
        path = dir.path();
        foundation::write_file(path / "deleted", "x");
        foundation::OwnedHandle held(CreateFileW(
            foundation::windows::extended_path(path / "deleted").c_str(), DELETE | GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held.valid());
        FILE_DISPOSITION_INFO on_close{};
        on_close.DeleteFile = TRUE;
        ASSERT_TRUE(SetFileInformationByHandle(held.get(), FileDispositionInfo, &on_close,
                                               sizeof on_close));
        holder = std::thread([held = std::move(held)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            held.close();
        });
    }
    holder.join();
    EXPECT_FALSE(fs::exists(path));
}

// A file held for good is given up after the retries: the release ends, leaving it behind.
TEST(WindowsTempDir, ReleaseGivesUpOnAFileHeldForGood) {
    fs::path path;
    foundation::OwnedHandle held;
    {
        TempDir dir = TempDir::create();
        path = dir.path();
        foundation::write_file(path / "held", "x");
        held = hold_open(path / "held");
        ASSERT_TRUE(held.valid());
    }
    EXPECT_TRUE(fs::exists(path / "held"));
    held.close();
    fs::remove_all(path);
}

// Longer than the 260 characters that the plain calls of Windows stop at.
TEST(WindowsTempDir, PathsBeyond260CharactersAreMadeReadAndDeleted) {
    fs::path path;
    {
        TempDir dir = TempDir::create();
        path = dir.path();
        fs::path deep = path;
        for (int level = 0; level < 12; ++level) {
            deep /= std::string(30, static_cast<char>('a' + level));
        }
        ASSERT_GT(deep.native().size(), 300U);
        foundation::create_directories(deep, foundation::Access::owner_only);
        foundation::write_file(deep / "info.json", "{}", foundation::Access::owner_only);
        EXPECT_EQ(foundation::read_file(deep / "info.json"), "{}");
    }
    EXPECT_FALSE(fs::exists(path));
}

// Names are UTF-8 inside the program and UTF-16 on disk.
TEST(WindowsTempDir, NonAsciiNamesAreUtf8Inside) {
    TempDir dir = TempDir::create();
    const fs::path named = dir.path() / fs::path(u8"h\u00E9llo \u20AC");
    foundation::write_file(named, "text");
    EXPECT_TRUE(fs::exists(dir.path() / fs::path(L"h\u00E9llo \u20AC")));
    EXPECT_EQ(foundation::read_file(named), "text");
}

TEST(WindowsFiles, ReadingADirectoryIsRefused) {
    TempDir dir = TempDir::create();
    try {
        static_cast<void>(foundation::read_file(dir.path()));
        ADD_FAILURE() << "no error";
    } catch (const foundation::SystemError& error) {
        EXPECT_EQ(error.kind(), "PermissionDenied") << error.description();
    }
}

}  // namespace
