// What only POSIX has: modes, the umask and the errors of errno.
#include "foundation/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "foundation/system_error.hpp"
#include "foundation/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ReadFile, NamesTheErrorOfWhatIsNoReadableFile) {
    foundation::TempDir dir = foundation::TempDir::create();
    // Opening a directory for reading can succeed on POSIX, with EISDIR coming only from the read
    // that follows, so this pair covers an error from each of the two steps.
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

fs::perms mode_of(const fs::path& path) {
    // The mask also keeps the set-user, set-group and sticky bits, so a stray one of those makes a
    // comparison fail.
    return fs::status(path).permissions() & fs::perms::mask;
}

// 0277 leaves the owner no write bit: what is created owner-only must still be 0700 and 0600.
TEST(OwnerOnly, ModesIgnoreTheUmaskAndExistingDirectoriesKeepTheirs) {
    foundation::TempDir dir = foundation::TempDir::create();
    fs::create_directory(dir.path() / "shared");
    // 0770 differs from the owner-only 0700, so any change to the existing directory would show.
    fs::permissions(dir.path() / "shared", fs::perms::owner_all | fs::perms::group_all);
    // Under this umask a plain 0700 would become 0500 and 0600 would become 0400. The umask
    // belongs to the whole process, so it is put back before the checks.
    const mode_t saved = ::umask(0277);
    // "shared" exists already; only "a" and "b" are new and get the owner-only mode.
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
