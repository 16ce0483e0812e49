/*
 * Checks what the clean-up deletes and what it spares, using real files in a temporary directory.
 * One test gives files in a perch a chosen age and passes the matching present time to
 * remove_leftovers, so the machine's clock does not decide the outcome. The other fills the lock
 * directory and calls remove_unused_locks twice, first with some locks held and then with them let
 * go. Both keep the expected fate beside each name in a table, and compare it with what exists
 * afterwards.
 */
#include "skrim/leftovers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "platform_expectations.hpp"
#include "skrim/os/file_lock.hpp"

namespace skrim {
namespace {

namespace fs = std::filesystem;

// The later clock below, 4102444800 seconds, becomes about 4.1e18 nanoseconds, which still fits a
// signed 64-bit integer (about 9.2e18).
constexpr std::int64_t second_ns = 1'000'000'000;
constexpr std::int64_t minute = 60;

// Takes `mtime` in seconds since the epoch. The time is set after the write, because writing would
// stamp the file with the real present.
void write_aged(const fs::path& path, std::int64_t mtime) {
    foundation::write_file(path, "x");
    set_modified(path, mtime * second_ns);
}

class LeftoversTest : public ::testing::Test {
  protected:
    // The order of these members matters: data_ is built from the path of directory_, and
    // skrimery_ from data_. Destruction runs the other way, so the directory outlives both.
    foundation::TempDir directory_ = foundation::TempDir::create();
    DataDir data_{directory_.path() / "kiv"};
    std::optional<Skrimery> skrimery_ = Skrimery::open(data_, true);

    // Makes only the directories, without an info.json.
    fs::path make_perch(const std::string& id) {
        fs::path dir = data_.perch(id);
        foundation::create_directories(dir / "inbox", foundation::Access::owner_only);
        return dir;
    }
};

// At a wall clock of 2033, and at one past 2038, which a 32-bit time_t cannot hold.
class LeftoversAtClock : public LeftoversTest,
                         public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(LeftoversAtClock, OnlyOldTemporaryAndStrayFilesGoNeverAMessage) {
    const std::int64_t now = GetParam();
    struct Entry {
        const char* path;  // relative to the perch
        std::int64_t age;
        bool removed;
    };
    // Ages of 61 and 59 minutes lie on either side of the limit. With `now` at 2000000000 they
    // give modification times of 1999996340 (removed) and 1999996460 (kept).
    const Entry entries[] = {
        // Killed senders and killed rewrites of a record.
        {".incoming-41-0", 61 * minute, true},
        {".incoming-41-1", 59 * minute, false},
        {".info.json.41-2.tmp", 61 * minute, true},
        {".handled-senders.41-3.tmp", 59 * minute, false},
        // Strays in the inbox.
        {"inbox/notes.txt", 61 * minute, true},
        {"inbox/.incoming-7-0", 61 * minute, true},
        {"inbox/00000000000000000001-0000000001-0000000000.msg.part", 61 * minute, true},
        {"inbox/fresh-stray", 59 * minute, false},
        // Messages, whatever their age, and what the user is to look at.
        {"inbox/00000000000000000001-0000000001-0000000000.msg", 600 * minute, false},
        {"handing-00000000000000000002-0000000001-0000000000.msg", 600 * minute, false},
        {"rejected-00000000000000000003-0000000001-0000000000.msg", 600 * minute, false},
        {"rejected-notes", 600 * minute, false},
        {"info.json", 600 * minute, false},
        {"ready", 600 * minute, false},
        {"handled-senders", 600 * minute, false},
        {"incoming-no-dot", 600 * minute, false},
    };
    fs::path perch_dir = make_perch("tidy");
    for (const Entry& entry : entries) {
        write_aged(perch_dir / entry.path, now - entry.age);
    }
    fs::create_directory(perch_dir / "inbox" / "subdir");

    std::optional<Perch> perch = open_perch(*skrimery_, "tidy");
    ASSERT_TRUE(perch.has_value());
    remove_leftovers(*perch, now * second_ns);

    for (const Entry& entry : entries) {
        EXPECT_EQ(fs::exists(perch_dir / entry.path), !entry.removed) << entry.path;
    }
    EXPECT_TRUE(fs::is_directory(perch_dir / "inbox" / "subdir"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, LeftoversAtClock,
                         ::testing::Values(std::int64_t{2'000'000'000},
                                           std::int64_t{4'102'444'800}),
                         [](const ::testing::TestParamInfo<std::int64_t>& info) {
                             // Puts the clock in the test's name, as in At2000000000, so a failure
                             // shows which one it was.
                             return "At" + std::to_string(info.param);
                         });

TEST_F(LeftoversTest, LockFilesGoOnlyWhenTheirPerchIsGoneAndNobodyHoldsThem) {
    make_perch("here");
    const TrustedDir& locks = skrimery_->locks();
    struct Lock {
        const char* name;
        bool held;
        bool removed;
    };
    // Only `here` has a perch directory. An id may itself contain dots, so dotted.id.poll belongs
    // to the perch dotted.id. The last two names are not lock files of any perch and stay.
    const Lock files[] = {
        {"here.lock", false, false}, {"here.poll", false, false},
        {"gone.lock", false, true},  {"gone.handover", false, true},
        {"gone.poll", false, true},  {"dotted.id.poll", false, true},
        {"busy.poll", true, false},  {"busy.handover", true, false},
        {"README", false, false},    {".hidden.lock", false, false},
    };
    // Keeps the locks alive beyond the loop, until the clear() below.
    std::vector<FileLock> held;
    for (const Lock& file : files) {
        if (file.held) {
            held.emplace_back(locks, file.name, FileLock::Mode::shared);
        } else {
            std::ofstream(locks.path() / file.name) << "";
        }
    }

    remove_unused_locks(*skrimery_);

    for (const Lock& file : files) {
        EXPECT_EQ(fs::exists(locks.path() / file.name), !file.removed) << file.name;
    }
    // The perch `busy` never existed, so its files were spared only because they were held. Once
    // let go, they must disappear on the next run.
    held.clear();
    remove_unused_locks(*skrimery_);
    EXPECT_FALSE(fs::exists(locks.path() / "busy.poll"));
    EXPECT_FALSE(fs::exists(locks.path() / "busy.handover"));
}

}  // namespace
}  // namespace skrim
