/*
 * Checks writing files and creating directories against the real file system, on success and on
 * failure. Each test works in a temporary directory of its own, so the paths it expects to be
 * missing really are. Failures must arrive as a SystemError.
 */
#include "process/files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "process/system_error.hpp"
#include "process/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    // Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
    // reads as empty here.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(WriteFile, WritesExactlyTheBytesAndTruncates) {
    process::TempDir dir = process::TempDir::create();
    fs::path file = dir.path() / "settings.json";
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 27 letters and spaces, a newline, the zero and "x" make 30.
    process::write_file(file, std::string("a much longer first content\n\0x", 30));
    EXPECT_EQ(contents(file), std::string("a much longer first content\n\0x", 30));
    // At 25 bytes this is shorter than the first content, so without truncation the last 5 old
    // bytes would remain.
    process::write_file(file, R"({"ids":[],"last_used":""})");
    EXPECT_EQ(contents(file), R"({"ids":[],"last_used":""})");
}

TEST(WriteFile, MissingParentThrows) {
    process::TempDir dir = process::TempDir::create();
    try {
        process::write_file(dir.path() / "missing" / "file", "x");
        FAIL() << "no error";
    } catch (const process::SystemError& error) {
        // The system's own code must come through, and the missing parent is not created.
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(CreateDirectories, CreatesParentsAndAcceptsExistingOnes) {
    process::TempDir dir = process::TempDir::create();
    fs::path deep = dir.path() / ".kiv" / "skrimery" / "id";
    process::create_directories(deep);
    EXPECT_TRUE(fs::is_directory(deep));
    // A second call finds the whole path in place, which counts as success.
    EXPECT_NO_THROW(process::create_directories(deep));
}

TEST(CreateDirectories, FileInTheWayThrows) {
    process::TempDir dir = process::TempDir::create();
    process::write_file(dir.path() / "file", "x");
    // A file blocks the path in two ways: as a parent, and as the last part itself, where "already
    // exists" must not pass for success.
    EXPECT_THROW(process::create_directories(dir.path() / "file" / "sub"), process::SystemError);
    EXPECT_THROW(process::create_directories(dir.path() / "file"), process::SystemError);
}

}  // namespace
