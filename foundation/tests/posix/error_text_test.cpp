#include "foundation/error_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(ErrorText, MatchesTheSystemMessage) {
    for (int code : {ENOENT, EACCES, ENOSPC, EMFILE}) {
        // strerror is the reference; no other thread runs in this test.
        EXPECT_EQ(foundation::error_text(code),
                  std::strerror(code));  // NOLINT(concurrency-mt-unsafe)
    }
}

TEST(ErrorText, UnknownNumberStillGivesText) {
    EXPECT_FALSE(foundation::error_text(123456).empty());
}

}  // namespace
