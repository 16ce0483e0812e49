/*
 * Checks which of three optional settings decides the data directory, and that perch paths and
 * lock names follow from the perch id.
 */
#include "skrim/data_dir.hpp"

#include <gtest/gtest.h>

#include "skrim/perch.hpp"

namespace skrim {
namespace {

TEST(DataDir, KivHomeThenHomeThenUserprofile) {
    using Opt = std::optional<std::string>;
    struct Case {
        Opt kiv, home, profile;
        Opt expected;
    };
    // The first setting that is neither unset nor empty wins. KIV_HOME is taken as it stands ("/k"
    // stays "/k"), while the other two get "/.kiv" appended ("/h" gives "/h/.kiv").
    for (const Case& c : {
             Case{"/k", "/h", "/p", "/k"},
             Case{std::nullopt, "/h", "/p", "/h/.kiv"},
             Case{"", "/h", "/p", "/h/.kiv"},  // empty counts as unset
             Case{std::nullopt, std::nullopt, "/p", "/p/.kiv"},
             Case{std::nullopt, "", "/p", "/p/.kiv"},
             Case{std::nullopt, std::nullopt, std::nullopt, std::nullopt},
             // UTF-8, in any script, is the folder it names (not each byte a character).
             Case{"/Jos\xC3\xA9", "/h", "/p", "/Jos\xC3\xA9"},
             Case{std::nullopt, "/\xE6\x9D\x8E", "/p", "/\xE6\x9D\x8E/.kiv"},
             Case{std::nullopt, std::nullopt, "/\xF0\x9F\x98\x80", "/\xF0\x9F\x98\x80/.kiv"},
         }) {
        // With nothing set there is no directory at all, which the comparison below turns into
        // nullopt to match that row.
        auto dir = data_dir_from(c.kiv, c.home, c.profile);
        // As the system writes paths: "/h\\.kiv" on Windows.
        EXPECT_EQ(dir ? Opt(dir->generic_string()) : std::nullopt, c.expected);
    }
    EXPECT_EQ(home_dir_from("/Jos\xC3\xA9", std::nullopt)->filename().string(), "Jos\xC3\xA9");
    EXPECT_EQ(home_dir_from(std::nullopt, "/\xE6\x9D\x8E")->filename().string(), "\xE6\x9D\x8E");
}

// The ids "abc" and "abd" differ only in their last letter, so equal lock names would show that
// part of the id was dropped.
TEST(DataDir, EachPerchHasItsOwnTwoLocks) {
    DataDir data("/d");
    EXPECT_EQ(data.perch("abc").generic_string(), "/d/skrimery/abc");
    EXPECT_NE(perch_lock_name("abc"), handover_lock_name("abc"));
    EXPECT_NE(perch_lock_name("abc"), perch_lock_name("abd"));
}

}  // namespace
}  // namespace skrim
