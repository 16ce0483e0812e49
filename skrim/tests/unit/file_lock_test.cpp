#include "skrim/os/file_lock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "foundation/platform.hpp"
#include "foundation/temp_dir.hpp"
#include "skrim/os/files.hpp"

namespace skrim {
namespace {

using Mode = FileLock::Mode;

class FileLockTest : public ::testing::Test {
  protected:
    foundation::TempDir directory_ = foundation::TempDir::create();
    TrustedDir dir_ = *TrustedDir::open(directory_.path(), false);

    bool exists(const std::string& name) const {
        return std::filesystem::exists(directory_.path() / name);
    }
    FileId file_id(const std::string& name) const {
        const Result<FileInfo> info = examine_path(directory_.path() / name);
        return info ? info->id : FileId{};
    }
};

// Locks belong to open files (flock's open file descriptions, the handles of LockFileEx), so a
// second open in this process conflicts with the first just as another process would.
TEST_F(FileLockTest, LockHeldAndTryExistingSeeEveryHolderAndNeverWait) {
    struct Case {
        const char* name;
        Mode held;
        Mode wanted;
        bool granted;
    };
    const Case cases[] = {
        {"shared by shared", Mode::shared, Mode::shared, true},
        {"shared by exclusive", Mode::shared, Mode::exclusive, false},
        {"exclusive by shared", Mode::exclusive, Mode::shared, false},
        {"exclusive by exclusive", Mode::exclusive, Mode::exclusive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            FileLock holder(dir_, "perch.lock", c.held);
            EXPECT_TRUE(lock_held(dir_, "perch.lock"));
            EXPECT_EQ(FileLock::try_existing(dir_, "perch.lock", c.wanted).has_value(), c.granted);
        }
        EXPECT_FALSE(lock_held(dir_, "perch.lock"));
        EXPECT_TRUE(FileLock::try_existing(dir_, "perch.lock", c.wanted).has_value());
    }
}

TEST_F(FileLockTest, AMissingLockFileIsNotHeldAndALookDoesNotMakeIt) {
    EXPECT_FALSE(lock_held(dir_, "nobody.poll"));
    EXPECT_FALSE(FileLock::try_existing(dir_, "nobody.poll", Mode::shared).has_value());
    EXPECT_FALSE(exists("nobody.poll"));
}

// True once another locker blocks on the file `file`. Linux lists waiters in /proc/locks, by
// inode; elsewhere nothing shows one, and a pause stands in, long enough for the waiter to block.
bool someone_waits_on(const FileId& file) {
#if NATIVE_SKRIM_LINUX_CALLS
    std::ifstream locks("/proc/locks");
    const std::string tail = ":" + std::to_string(file.number) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find(tail) != std::string::npos) {
            return true;
        }
    }
    return false;
#else
    static_cast<void>(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
#endif
}

// The classic race of removable lock files: a locker that opened the file before it was removed
// gets its lock on the removed file once the remover lets go. It must notice and lock the file
// now at the path, or it and a later locker would both "hold" the lock.
TEST_F(FileLockTest, AWaiterWhoseFileWasRemovedLocksTheFileNowAtThePath) {
    std::optional<FileLock> remover;
    remover.emplace(dir_, "perch.lock", Mode::exclusive);
    const FileId removed = file_id("perch.lock");

    std::promise<void> locked;
    std::promise<void> release;
    std::thread waiter([&] {
        FileLock lock(dir_, "perch.lock", Mode::exclusive);
        locked.set_value();
        release.get_future().wait();
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!someone_waits_on(removed) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(someone_waits_on(removed)) << "the waiter never blocked on the lock";
    remover->remove_file(dir_, "perch.lock");
    remover.reset();

    locked.get_future().wait();
    EXPECT_TRUE(exists("perch.lock"));
    EXPECT_TRUE(lock_held(dir_, "perch.lock"));
    EXPECT_FALSE(FileLock::try_existing(dir_, "perch.lock", Mode::exclusive).has_value());
    release.set_value();
    waiter.join();
    EXPECT_FALSE(lock_held(dir_, "perch.lock"));
}

}  // namespace
}  // namespace skrim
