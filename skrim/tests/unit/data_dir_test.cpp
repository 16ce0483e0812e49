/*
 * Checks which of three optional settings decides the data directory, and that perch paths and
 * lock names keep perches apart.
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
    // The first setting is taken as it stands, so "/k" stays "/k"; the other two get a
    // subdirectory, so "/h" becomes "/h/.kiv". With none set there is no directory.
    for (const Case& c : {
             Case{"/k", "/h", "/p", "/k"},
             Case{std::nullopt, "/h", "/p", "/h/.kiv"},
             Case{"", "/h", "/p", "/h/.kiv"},  // empty counts as unset
             Case{std::nullopt, std::nullopt, "/p", "/p/.kiv"},
             Case{std::nullopt, "", "/p", "/p/.kiv"},
             Case{std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         }) {
        auto dir = data_dir_from(c.kiv, c.home, c.profile);
        // As the system writes paths: "/h\\.kiv" on Windows.
        EXPECT_EQ(dir ? Opt(dir->generic_string()) : std::nullopt, c.expected);
    }
}

TEST(DataDir, EachPerchHasItsOwnTwoLocks) {
    DataDir data("/d");
    EXPECT_EQ(data.perch("abc").generic_string(), "/d/skrimery/abc");
    // Equal names would turn two separate locks into one.
    EXPECT_NE(perch_lock_name("abc"), handover_lock_name("abc"));
    EXPECT_NE(perch_lock_name("abc"), perch_lock_name("abd"));
}

}  // namespace
}  // namespace skrim
