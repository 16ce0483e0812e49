// Where POSIX puts the directory ($TMPDIR) and its mode whatever the umask.
#include "foundation/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "foundation/system_error.hpp"

namespace {

namespace fs = std::filesystem;
using foundation::TempDir;

// Changes TMPDIR for one test and puts it back.
class TmpdirTest : public testing::Test {
  protected:
    void SetUp() override {
        if (const char* value = std::getenv("TMPDIR")) {
            saved_ = value;
        }
    }
    void TearDown() override { set_tmpdir(saved_ ? saved_->c_str() : nullptr); }

    // Sets TMPDIR, or removes it when `value` is null.
    static void set_tmpdir(const char* value) {
        // These tests start no thread, so nothing reads the environment while it changes.
        // NOLINTBEGIN(concurrency-mt-unsafe)
        if (value != nullptr) {
            setenv("TMPDIR", value, 1);
        } else {
            unsetenv("TMPDIR");
        }
        // NOLINTEND(concurrency-mt-unsafe)
    }

  private:
    std::optional<std::string> saved_;
};

bool is_temp_name(const fs::path& path) {
    static const std::regex pattern(R"(\.tmp[A-Za-z0-9]{6})");
    return std::regex_match(path.filename().string(), pattern);
}

TEST_F(TmpdirTest, WithoutTmpdirTheDirectoryLiesInTmp) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(value == nullptr ? "TMPDIR unset" : "TMPDIR empty");
        set_tmpdir(value);
        TempDir dir = TempDir::create();
        EXPECT_EQ(dir.path().parent_path(), fs::path("/tmp"));
        EXPECT_TRUE(is_temp_name(dir.path())) << dir.path();
        EXPECT_TRUE(fs::is_directory(dir.path()));
    }
}

TEST_F(TmpdirTest, TmpdirIsHonoured) {
    set_tmpdir(nullptr);
    TempDir root = TempDir::create();
    set_tmpdir(root.path().c_str());
    TempDir dir = TempDir::create();
    EXPECT_EQ(dir.path().parent_path(), root.path());
    EXPECT_TRUE(is_temp_name(dir.path())) << dir.path();
}

TEST_F(TmpdirTest, MissingTmpdirFailsTheCreation) {
    set_tmpdir("/nonexistent-process-test");
    EXPECT_THROW(TempDir::create(), foundation::SystemError);
}

TEST(TempDir, IsPrivateToItsOwnerWhateverTheUmask) {
    // 0277 takes the owner's write bit away.
    for (const mode_t mask : {0022, 0277}) {
        const mode_t saved = ::umask(mask);
        TempDir dir = TempDir::create();
        ::umask(saved);
        struct stat info {};
        ASSERT_EQ(::stat(dir.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "umask " << std::oct << mask;
    }
}

}  // namespace
