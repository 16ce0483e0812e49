// The isolated home's modes under the umasks users have.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "fixtures/make_perch.hpp"
#include "fixtures/test_home.hpp"

namespace native_skrim {
namespace {

namespace fs = std::filesystem;

// The umask of the user's shell (0002 on Ubuntu and Fedora) must not reach the home: a strict
// skrim refuses a perch that others can write.
class UnderUmask : public ::testing::TestWithParam<mode_t> {
  protected:
    void SetUp() override { saved_ = ::umask(GetParam()); }
    void TearDown() override { ::umask(saved_); }

  private:
    mode_t saved_ = 0;
};

TEST_P(UnderUmask, HomeAndPerchArePrivate) {
    const TestHome home = test_home();
    make_perch(home.path(), "listone");
    make_perch(home.path(), "listone");

    EXPECT_EQ(fs::status(home.path()).permissions() & fs::perms::mask, fs::perms::owner_all);
    std::set<std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
        const auto mode = entry.status().permissions() & fs::perms::mask;
        const auto expected = entry.is_directory() ? fs::perms::owner_all
                                                   : fs::perms::owner_read | fs::perms::owner_write;
        EXPECT_EQ(mode, expected) << entry.path();
        seen.insert(fs::relative(entry.path(), home.path()).string());
    }
    EXPECT_EQ(seen, (std::set<std::string>{
                        ".claude", ".claude/LIVE_AGENT_IDS.json", ".claude/settings.json", ".kiv",
                        ".kiv/skrimery", ".kiv/skrimery/listone", ".kiv/skrimery/listone/inbox",
                        ".kiv/skrimery/listone/info.json", ".kiv/skrimery/listone/ready"}));
}

// 0277 takes even the owner's write bit away.
INSTANTIATE_TEST_SUITE_P(Umasks, UnderUmask, ::testing::Values(0000, 0002, 0022, 0077, 0277));

}  // namespace
}  // namespace native_skrim
