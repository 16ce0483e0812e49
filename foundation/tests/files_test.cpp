/*
 * Exercises writing, reading and directory creation on real files, each test in a temporary
 * directory of its own. Where a particular error matters it is compared by kind, which holds on
 * every platform, rather than by system code.
 */
#include "foundation/files.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundation/system_error.hpp"
#include "foundation/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(WriteFile, WritesExactlyTheBytesAndTruncates) {
    foundation::TempDir dir = foundation::TempDir::create();
    fs::path file = dir.path() / "settings.json";
    // The length 30 takes in the NUL and the x behind it, which a plain literal would lose.
    foundation::write_file(file, std::string("a much longer first content\n\0x", 30));
    EXPECT_EQ(foundation::read_file(file), std::string("a much longer first content\n\0x", 30));
    // These 25 bytes are fewer than the 30 before, so without truncation the last five old ones
    // would still be there.
    foundation::write_file(file, R"({"ids":[],"last_used":""})");
    EXPECT_EQ(foundation::read_file(file), R"({"ids":[],"last_used":""})");
}

TEST(WriteFile, MissingParentThrows) {
    foundation::TempDir dir = foundation::TempDir::create();
    try {
        // write_file creates the file but not the directory it belongs in.
        foundation::write_file(dir.path() / "missing" / "file", "x");
        FAIL() << "no error";
    } catch (const foundation::SystemError& error) {
        EXPECT_EQ(error.kind(), "NotFound") << error.description();
    }
}

// What write_file wrote comes back whole (NUL bytes too); a missing file throws.
TEST(ReadFile, GivesEveryByteOrThrowsTheError) {
    foundation::TempDir dir = foundation::TempDir::create();
    const std::string bytes("line\n\0\xff", 7);
    foundation::write_file(dir.path() / "file", bytes);
    EXPECT_EQ(foundation::read_file(dir.path() / "file"), bytes);
    foundation::write_file(dir.path() / "empty", "");
    EXPECT_EQ(foundation::read_file(dir.path() / "empty"), "");
    try {
        static_cast<void>(foundation::read_file(dir.path() / "missing"));
        // ADD_FAILURE, unlike FAIL, lets the test go on to the directory check below.
        ADD_FAILURE() << "no error";
    } catch (const foundation::SystemError& error) {
        EXPECT_EQ(error.kind(), "NotFound") << error.description();
    }
    // A directory is no readable file. The kind is left open, as systems differ: Windows denies
    // access on opening, POSIX has EISDIR.
    EXPECT_THROW(static_cast<void>(foundation::read_file(dir.path())), foundation::SystemError);
}

TEST(CreateDirectories, CreatesParentsAndAcceptsExistingOnes) {
    foundation::TempDir dir = foundation::TempDir::create();
    fs::path deep = dir.path() / ".kiv" / "skrimery" / "id";
    // Three levels are missing here, so one call must make them from the top down.
    foundation::create_directories(deep);
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_NO_THROW(foundation::create_directories(deep));
}

TEST(CreateDirectories, FileInTheWayThrows) {
    foundation::TempDir dir = foundation::TempDir::create();
    foundation::write_file(dir.path() / "file", "x");
    // First the file stands where a parent is needed, then, below, at the final path itself: an
    // existing path is accepted only when it is a directory.
    EXPECT_THROW(foundation::create_directories(dir.path() / "file" / "sub"),
                 foundation::SystemError);
    EXPECT_THROW(foundation::create_directories(dir.path() / "file"), foundation::SystemError);
}

}  // namespace
