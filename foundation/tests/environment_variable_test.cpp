/*
 * Checks that a set variable gives its value and an unset one gives nullopt, which differs from an
 * empty string.
 */
#include "foundation/environment_variable.hpp"

#include <gtest/gtest.h>

namespace {

TEST(EnvironmentVariable, GivesTheValueOrNothing) {
    const auto path = foundation::environment_variable("PATH");
    ASSERT_TRUE(path.has_value());
    EXPECT_FALSE(path->empty());
    EXPECT_EQ(foundation::environment_variable("FOUNDATION_TEST_NEVER_SET"), std::nullopt);
}

}  // namespace
