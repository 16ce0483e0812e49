#include "foundation/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "foundation/system_error.hpp"
#include "foundation/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(WriteFile, WritesExactlyTheBytesAndTruncates) {
    foundation::TempDir dir = foundation::TempDir::create();
    fs::path file = dir.path() / "settings.json";
    foundation::write_file(file, std::string("a much longer first content\n\0x", 30));
    EXPECT_EQ(foundation::read_file(file), std::string("a much longer first content\n\0x", 30));
    foundation::write_file(file, R"({"ids":[],"last_used":""})");
    EXPECT_EQ(foundation::read_file(file), R"({"ids":[],"last_used":""})");
}

TEST(WriteFile, MissingParentThrows) {
    foundation::TempDir dir = foundation::TempDir::create();
    try {
        foundation::write_file(dir.path() / "missing" / "file", "x");
        FAIL() << "no error";
    } catch (const foundation::SystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

// What write_file wrote comes back whole (NUL bytes too); what is no readable file throws.
TEST(ReadFile, GivesEveryByteOrThrowsTheError) {
    foundation::TempDir dir = foundation::TempDir::create();
    const std::string bytes("line\n\0\xff", 7);
    foundation::write_file(dir.path() / "file", bytes);
    EXPECT_EQ(foundation::read_file(dir.path() / "file"), bytes);
    foundation::write_file(dir.path() / "empty", "");
    EXPECT_EQ(foundation::read_file(dir.path() / "empty"), "");
    for (const auto& [path, code] :
         {std::pair{dir.path() / "missing", ENOENT}, std::pair{dir.path(), EISDIR}}) {
        try {
            static_cast<void>(foundation::read_file(path));
            ADD_FAILURE() << path << ": no error";
        } catch (const foundation::SystemError& error) {
            EXPECT_EQ(error.code(), code) << path;
        }
    }
}

TEST(CreateDirectories, CreatesParentsAndAcceptsExistingOnes) {
    foundation::TempDir dir = foundation::TempDir::create();
    fs::path deep = dir.path() / ".kiv" / "skrimery" / "id";
    foundation::create_directories(deep);
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_NO_THROW(foundation::create_directories(deep));
}

TEST(CreateDirectories, FileInTheWayThrows) {
    foundation::TempDir dir = foundation::TempDir::create();
    foundation::write_file(dir.path() / "file", "x");
    EXPECT_THROW(foundation::create_directories(dir.path() / "file" / "sub"),
                 foundation::SystemError);
    EXPECT_THROW(foundation::create_directories(dir.path() / "file"), foundation::SystemError);
}

fs::perms mode_of(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

// 0277 leaves the owner no write bit: what is created owner-only must still be 0700 and 0600.
TEST(OwnerOnly, ModesIgnoreTheUmaskAndExistingDirectoriesKeepTheirs) {
    foundation::TempDir dir = foundation::TempDir::create();
    fs::create_directory(dir.path() / "shared");
    fs::permissions(dir.path() / "shared", fs::perms::owner_all | fs::perms::group_all);
    const mode_t saved = ::umask(0277);
    foundation::create_directories(dir.path() / "shared" / "a" / "b",
                                   foundation::Access::owner_only);
    foundation::write_file(dir.path() / "shared" / "a" / "file", "x",
                           foundation::Access::owner_only);
    ::umask(saved);

    EXPECT_EQ(mode_of(dir.path() / "shared"), fs::perms::owner_all | fs::perms::group_all);
    EXPECT_EQ(mode_of(dir.path() / "shared" / "a"), fs::perms::owner_all);
    EXPECT_EQ(mode_of(dir.path() / "shared" / "a" / "b"), fs::perms::owner_all);
    EXPECT_EQ(mode_of(dir.path() / "shared" / "a" / "file"),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(foundation::read_file(dir.path() / "shared" / "a" / "file"), "x");
}

}  // namespace
